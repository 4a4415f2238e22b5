// The end-of-line codes of the script's EOL words. The board UARTs take the
// same codes; the script channels turn them into the bytes Send appends and
// the bytes that end a line in Read.
#pragma once

#include <cstdint>

namespace calvex {

enum TEolMode : int32_t {
    kEolNone = 0,
    kEolCr = 0x11,
    kEolLf = 0x22,
    kEolCrRxAny = 0x31,
    kEolLfRxAny = 0x32,
    kEolCrLf = 0x33,
};

enum TParity : int32_t { kParityNone = 0, kParityOdd = 1, kParityEven = 2 };

}  // namespace calvex
