/*
 * Sets and reads the calling thread's name, within the 15 bytes a pthread name may hold before its
 * terminator.
 */
#include "platform/Thread.h"

#include <pthread.h>

namespace platform {

static constexpr size_t kMaxNameBytes = 15;

// Returns the name as actually applied, so the caller sees any truncation. A 20-byte name whose
// byte at index 15 continues a character is cut before that character begins.
std::string SetThreadName(std::string_view name) {
    size_t length = name.size() < kMaxNameBytes ? name.size() : kMaxNameBytes;
    // Do not split a multi-byte character: back up over continuation bytes.
    while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    std::string applied(name.substr(0, length));
    pthread_setname_np(pthread_self(), applied.c_str());
    return applied;
}

std::string ThreadName() {
    char buffer[kMaxNameBytes + 1] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    return buffer;
}

}  // namespace platform
