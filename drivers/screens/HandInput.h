// What the board windows read from their edit boxes: numbers typed by hand,
// turned into the thousandths the board takes. Texts that are not numbers
// give nothing, so each caller decides what that means.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace calvex {

// A decimal number of units (volts, amperes), the whole text, blanks
// around it allowed; a decimal comma reads as the point.
std::optional<double> ParseDecimal(std::string_view text);
// A decimal integer, the whole text.
std::optional<int32_t> ParseInteger(std::string_view text);
// A decimal integer, the whole text, held to [lo, hi] however many digits
// it has, so that no typed number wraps in a narrower field.
std::optional<int32_t> HeldInteger(std::string_view text, int32_t lo, int32_t hi);
// Units to thousandths, rounded as the boards expect: trunc((v + 0.0005) x
// 1000), held to [lo, hi] before any narrowing so that no value wraps.
int32_t Thousandths(double units, int32_t lo, int32_t hi);
// Thousandths of a typed text within [lo, hi]; none when it is not a number.
std::optional<int32_t> ThousandthsOfText(std::string_view text, int32_t lo, int32_t hi);

}  // namespace calvex
