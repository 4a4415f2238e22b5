// TReading: what a board input gives a reader, its status beside its value.
// A value may be negative (a signed current, a signed voltage, a counter
// past 2^31), so it never doubles as a failure code.
#pragma once

#include <cstdint>

#include "base/ResultCodes.h"

namespace calvex {

struct TReading {
    ThwError_t status = kHwOk;  // kHwOk, or why there is no value
    int32_t value = 0;          // meaningful only with kHwOk

    static constexpr TReading Of(int32_t value) { return {kHwOk, value}; }
    static constexpr TReading Failed(ThwError_t status) { return {status, 0}; }
    constexpr bool Ok() const { return status == kHwOk; }
    bool operator==(const TReading&) const = default;
};

// Which sample a reading takes.
enum class TSample : uint8_t {
    Recent,  // the board's latest one, waiting for one when it has none that is recent
    Fresh,   // one the board takes after the call
    AtHand,  // the latest recent one, or kHwNoReply at once: it never waits (the GUI thread)
    // A range's later bits: the sample the reading of its first bit took,
    // which a late link may have brought long after the board took it.
    Along,
};

}  // namespace calvex
