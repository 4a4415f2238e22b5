// Conversions between the two value types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace calvex {

// An optional sign and decimal digits that fit 32 bits; anything else
// (the empty text included) is no integer.
std::optional<int32_t> ParseInteger(std::u16string_view text);

// Where an integer is needed: a text that is no integer is reported as a
// statement failure (kNotAnInteger, kind "stop") and reads as 0.
int32_t TextToInt(std::u16string_view text);

// Decimal with a leading '-' for negative values.
std::u16string IntToText(int32_t value);

}  // namespace calvex
