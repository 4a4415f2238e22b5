/*
 * Wraps a non-blocking eventfd as a flag that poll-based waits can watch. Set adds one to its
 * counter, Reset reads the counter back to zero, and IsSet polls without waiting.
 */
#include "link/WakeSignal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace calvex {

WakeSignal::WakeSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

WakeSignal::~WakeSignal() { close(fd_); }

void WakeSignal::Set() {
    const uint64_t one = 1;
    // Only fails when the counter would overflow, i.e. it is set already.
    [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);
}

void WakeSignal::Reset() {
    uint64_t value;
    [[maybe_unused]] ssize_t n = read(fd_, &value, sizeof value);
}

bool WakeSignal::IsSet() const { return Wait(0); }

bool WakeSignal::Wait(int ms) const {
    pollfd p{fd_, POLLIN, 0};
    int r;
    do {
        // A negative ms waits without limit, as poll does; a poll error counts as not set.
        r = poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

}  // namespace calvex
