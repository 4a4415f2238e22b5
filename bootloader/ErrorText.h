// Error codes of the bootloader and their texts.
#pragma once

namespace bootloader {

enum BootError : int {
    kNoError = 0,
    kErrGenReadWrite = -1,  // a transport write or read failed (over TCP also a time-out)
    kErrReadTimeout = -2,   // no byte in time on a serial port or FTDI converter
    kErrReadLimit = -3,     // the reply holds more bytes than the caller's buffer
    kErrBadChecksum = -4,   // the reply's bytes do not sum to 0
    kErrRetryLimit = -5,    // every try of an exchange timed out or failed its checksum
};

// The fixed text of a known code; nullptr for any other code, whose text
// the session formats itself ("unknown error code: %d").
const char* KnownErrorText(int code);

}  // namespace bootloader
