#include "interpreter/InterpolationFormat.h"

#include "platform/Text.h"

namespace calvex {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<InterpolationFormat> Fail(FormatProblem& problem, FormatProblem why) {
    problem = why;
    return std::nullopt;
}

// "r", "rN" or "rNo": N bytes (1..4), o = 'm' most significant first.
std::optional<InterpolationFormat> ParseRaw(std::string_view formatText, FormatProblem& problem) {
    InterpolationFormat format{'r', 1, false, false, true};
    if (formatText.size() == 1) return format;
    if (formatText.size() > 3 || !IsDigit(formatText[1])) return Fail(problem, FormatProblem::kInvalid);
    format.width = formatText[1] - '0';
    if (format.width < 1 || format.width > kMaxRawBytes) return Fail(problem, FormatProblem::kInvalid);
    if (formatText.size() == 3) format.mostSignificantFirst = formatText[2] == 'm';
    return format;
}

// A decimal width followed by the letter.
std::optional<InterpolationFormat> ParseWidthAndLetter(std::string_view formatText, FormatProblem& problem) {
    InterpolationFormat format{formatText.back(), 0, formatText.front() == '0', false, true};
    for (char c : formatText.substr(0, formatText.size() - 1)) {
        if (!IsDigit(c)) return Fail(problem, FormatProblem::kInvalid);
        format.width = format.width * 10 + (c - '0');
        if (format.width > kMaxFormatWidth) return Fail(problem, FormatProblem::kTooWide);
    }
    if (format.letter == 'r' && (format.width < 1 || format.width > kMaxRawBytes))
        return Fail(problem, FormatProblem::kInvalid);
    return format;
}

std::string Binary(uint32_t value, int width) {
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + (value & 1)));
        value >>= 1;
    } while (value != 0);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

// value / 1000 with `decimals` digits after the point, rounded half away
// from zero, worked out in integers so that no binary fraction decides.
std::string Thousandths(int32_t value, int decimals) {
    const uint64_t magnitude = static_cast<uint64_t>(value < 0 ? -int64_t{value} : int64_t{value});
    std::string fraction;
    uint64_t units;
    if (decimals >= 3) {
        units = magnitude / 1000;
        fraction = platform::Format("%03u", static_cast<unsigned>(magnitude % 1000));
        fraction.append(decimals - 3, '0');
    } else {
        uint64_t divisor = decimals == 2 ? 10 : decimals == 1 ? 100 : 1000;
        uint64_t scale = 1000 / divisor;  // 10^decimals
        uint64_t rounded = (magnitude + divisor / 2) / divisor;
        units = rounded / scale;
        if (decimals > 0) fraction = platform::Format("%0*u", decimals, static_cast<unsigned>(rounded % scale));
    }
    std::string text = value < 0 ? "-" : "";
    text += std::to_string(units);
    if (decimals > 0) {
        text += '.';
        text += fraction;
    }
    return text;
}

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
    problem = FormatProblem::kNone;
    if (formatText.empty()) return Fail(problem, FormatProblem::kInvalid);
    if (formatText.front() == 'r') return ParseRaw(formatText, problem);
    if (formatText.size() == 1) return InterpolationFormat{formatText[0], formatText[0] == 'f' ? 3 : 1, false, false, true};
    return ParseWidthAndLetter(formatText, problem);
}

std::string FormatInterpolatedInteger(int32_t value, const InterpolationFormat& format) {
    if (format.plain) return std::to_string(value);
    switch (format.letter) {
    case 'd':
        return format.zeroPad ? platform::Format("%0*d", format.width, value)
                              : platform::Format("%*d", format.width, value);
    case 'x': return platform::Format("%0*X", format.width, static_cast<unsigned>(value));
    case 'f': return Thousandths(value, format.width);
    case 'b': return Binary(static_cast<uint32_t>(value), format.width);
    case 'r': return Raw(static_cast<uint32_t>(value), format);
    default: return std::to_string(value);
    }
}

}  // namespace calvex
