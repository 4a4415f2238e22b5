// Values of the scanner's number symbols. An integer literal keeps its
// 32-bit pattern (2147483648 to 4294967295 read as negative values); one
// that needs more than 32 bits has no value. A decimal fraction becomes
// thousandths.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace calvex::language {

// Digits in `base` (2, 10 or 16) as a 32-bit pattern; nothing when the
// number does not fit 32 bits unsigned.
std::optional<int32_t> Integer32(std::string_view digits, int base);
// "digits.digits" read as single precision, plus 0.0005, times 1000,
// truncated toward zero; nothing when the result is no 32-bit integer.
std::optional<int32_t> Thousandths(std::string_view text);

}  // namespace calvex::language
