/*
 * Parses the format part of an interpolated variable reference, the text after ':' as in
 * "#v:06d#", and prints an integer by it. ParseInterpolationFormat sends texts starting with 'r'
 * to the raw-byte parser and other texts of one character to a default width. Longer texts go to a
 * parser that reads a decimal width before a final letter. It reports refusal through the
 * FormatProblem out-parameter and an empty optional. FormatInterpolatedInteger then picks decimal,
 * hex, thousandths, binary or raw bytes by the letter. Any other letter falls back to plain
 * decimal.
 */
#include "interpreter/InterpolationFormat.h"

#include "platform/Text.h"

namespace calvex {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Sets the problem and yields an empty optional, so that each refusal is a single return.
std::optional<InterpolationFormat> Fail(FormatProblem& problem, FormatProblem why) {
    problem = why;
    return std::nullopt;
}

// "r", "rN" or "rNo": N bytes (1..4), o = 'm' most significant first.
std::optional<InterpolationFormat> ParseRaw(std::string_view formatText, FormatProblem& problem) {
    // Starts as one byte, not plain, most significant byte first. "r" alone keeps those values.
    InterpolationFormat format{'r', 1, false, false, true};
    if (formatText.size() == 1) return format;
    // Accepts at most "r", a digit and an order letter. "r12" is refused because its third
    // character is read as the order letter only when it is not a digit. Any text longer than
    // three characters is refused too.
    if (formatText.size() > 3 || !IsDigit(formatText[1])) return Fail(problem, FormatProblem::kInvalid);
    format.width = formatText[1] - '0';
    // "r0" and "r5" are refused. Only 1 to 4 bytes fit a 32-bit value.
    if (format.width < 1 || format.width > kMaxRawBytes) return Fail(problem, FormatProblem::kInvalid);
    // Any third character other than 'm' selects least significant first. "r2m" and "r2" keep the
    // high byte first, while "r2l" puts the low byte first.
    if (formatText.size() == 3) format.mostSignificantFirst = formatText[2] == 'm';
    return format;
}

// A decimal width followed by the letter.
std::optional<InterpolationFormat> ParseWidthAndLetter(std::string_view formatText, FormatProblem& problem) {
    // A leading '0' selects zero padding. "06d" gives letter 'd', zero padding and a width built
    // digit by digit from 0, then 0, then 6.
    InterpolationFormat format{formatText.back(), 0, formatText.front() == '0', false, true};
    for (char c : formatText.substr(0, formatText.size() - 1)) {
        if (!IsDigit(c)) return Fail(problem, FormatProblem::kInvalid);
        format.width = format.width * 10 + (c - '0');
        // The width is checked after each digit, so a long run of digits is refused at the first
        // value above 255, before the int can overflow. "999d" fails at 999.
        if (format.width > kMaxFormatWidth) return Fail(problem, FormatProblem::kTooWide);
    }
    // A width given before a final 'r', as in "2r", must also be 1 to 4 bytes.
    if (format.letter == 'r' && (format.width < 1 || format.width > kMaxRawBytes))
        return Fail(problem, FormatProblem::kInvalid);
    return format;
}

// Builds the digits from the lowest bit upward with a do-while, so 0 still gives "0". Example:
// value 5 with width 6 gives "101", padded on the left to "000101". A width shorter than the
// digits never cuts them.
std::string Binary(uint32_t value, int width) {
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + (value & 1)));
        value >>= 1;
    } while (value != 0);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

// The value in thousandths, printed as the script writer's format says:
// "%0.*f" of value * 0.001, ties and all.
std::string Thousandths(int32_t value, int decimals) { return platform::Format("%0.*f", decimals, value * 0.001); }

// Example: width 2 and value 0x1234 give bytes 0x12, 0x34 when most significant first, using
// shifts 8 then 0. The other order gives 0x34, 0x12. Bits above the chosen width are dropped, and
// a negative value contributes its two's-complement low bytes.
std::string Raw(uint32_t value, const InterpolationFormat& format) {
    std::string bytes;
    for (int i = 0; i < format.width; ++i) {
        int shift = format.mostSignificantFirst ? 8 * (format.width - 1 - i) : 8 * i;
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    return bytes;
}

}  // namespace

std::optional<InterpolationFormat> ParseInterpolationFormat(std::string_view formatText, FormatProblem& problem) {
    // Reset first, so a successful parse always leaves kNone.
    problem = FormatProblem::kNone;
    if (formatText.empty()) return Fail(problem, FormatProblem::kInvalid);
    if (formatText.front() == 'r') return ParseRaw(formatText, problem);
    // One letter alone is not plain. 'f' defaults to three decimals, so 1234 prints "1.234", and
    // every other letter defaults to width 1. The letter is not checked here, so an unknown one
    // prints plain decimal later.
    if (formatText.size() == 1) return InterpolationFormat{formatText[0], formatText[0] == 'f' ? 3 : 1, false, false, true};
    return ParseWidthAndLetter(formatText, problem);
}

std::string FormatInterpolatedInteger(int32_t value, const InterpolationFormat& format) {
    if (format.plain) return std::to_string(value);
    switch (format.letter) {
    case 'd':
        // Without zero padding the width pads with spaces: "5d" turns 42 into "   42", and "05d"
        // turns it into "00042".
        return format.zeroPad ? platform::Format("%0*d", format.width, value)
                              : platform::Format("%*d", format.width, value);
    // Hex is always upper case and zero padded, and printed as unsigned. -1 with width 1 prints
    // "FFFFFFFF".
    case 'x': return platform::Format("%0*X", format.width, static_cast<unsigned>(value));
    // For 'f' the width field holds the number of decimals, not a field width. "1f" prints 1234 as
    // "1.2".
    case 'f': return Thousandths(value, format.width);
    case 'b': return Binary(static_cast<uint32_t>(value), format.width);
    case 'r': return Raw(static_cast<uint32_t>(value), format);
    default: return std::to_string(value);
    }
}

}  // namespace calvex
