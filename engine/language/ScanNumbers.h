// Values of the scanner's number symbols. Every integer form wraps in 32
// bits; a decimal fraction becomes thousandths.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace calvex::language {

// Digits in `base` (2, 10 or 16), value times base plus digit in 32 bits.
int32_t WrappedInteger(std::string_view digits, int base);
// "digits.digits" read as single precision, plus 0.0005, times 1000,
// truncated toward zero; nothing when the result is no 32-bit integer.
std::optional<int32_t> Thousandths(std::string_view text);

}  // namespace calvex::language
