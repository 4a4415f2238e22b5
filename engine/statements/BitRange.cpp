/*
 * Checks a digital bit range, reporting a first bit below 1 before an inverted order: 0..3 gives
 * the numbering text, 5..2 the order text, and 3..3 an empty string.
 */
#include "statements/BitRange.h"

#include "texts/EngineStrings.h"

namespace calvex {

std::u16string BitRangeError(int32_t first, int32_t last) {
    if (first < 1) return EngineStrings().Format16(EngineText::kBitNumbering);
    if (first > last) return EngineStrings().Format16(EngineText::kBitRangeOrder, first, last);
    return {};
}

}  // namespace calvex
