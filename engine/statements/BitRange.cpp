#include "statements/BitRange.h"

#include "interpreter/EngineStrings.h"
#include "statements/StatementMessages.h"

namespace calvex {

std::u16string BitRangeError(int32_t first, int32_t last) {
    if (first < 1) return EngineStrings().Format16(message::kBitNumbering);
    if (first > last) return EngineStrings().Format16(message::kBitRangeOrder, first, last);
    return {};
}

}  // namespace calvex
