// The format of a variable reference in an interpolated text, as in
// "#v:06d#", and the formatting of an integer by it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace calvex {

// Widths and precisions come from script text; larger ones are refused
// rather than building huge texts.
constexpr int kMaxFormatWidth = 255;
constexpr int kMaxRawBytes = 4;

struct InterpolationFormat {
    char letter = 'd';
    int width = 1;
    bool zeroPad = false;
    bool plain = true;         // no format given: "%d"
    bool mostSignificantFirst = true;  // raw byte order
};

enum class FormatProblem {
    kNone,
    kInvalid,   // kInvalidFormatSpecifier
    kTooWide,   // width beyond kMaxFormatWidth
};

// Parses the text after ':'; an empty `formatText` is the caller's error (kMissingFormatSpecifier).
std::optional<InterpolationFormat> ParseInterpolationFormat(std::string_view formatText, FormatProblem& problem);

// The bytes that stand for `value` (UTF-8 text, or raw bytes for "r").
std::string FormatInterpolatedInteger(int32_t value, const InterpolationFormat& format);

}  // namespace calvex
