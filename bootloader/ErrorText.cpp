/*
 * Maps codes -1 to -12 to fixed names by position, with -1 at index 0 and -12 at index 11; zero
 * and every other code give nullptr.
 */
#include "ErrorText.h"

namespace bootloader {

const char* KnownErrorText(int code) {
    static const char* const kTexts[] = {
        "ERROR_GEN_READWRITE",   "ERROR_READ_TIMEOUT",   "ERROR_READ_LIMIT",    "ERROR_BAD_CHKSUM",
        "ERROR_RETRY_LIMIT",     "ERROR_INVALID_COMMAND", "ERROR_BLOCK_TOO_SMALL", "ERROR_PACKET_TOO_BIG",
        "ERROR_OFF_BOUNDRY",     "ERROR_BPA_TOO_SMALL",  "ERROR_BPA_TOO_BIG",   "ERROR_VERIFY_FAILED",
    };
    constexpr int kCount = static_cast<int>(sizeof kTexts / sizeof kTexts[0]);
    return code <= -1 && code >= -kCount ? kTexts[-code - 1] : nullptr;
}

}  // namespace bootloader
