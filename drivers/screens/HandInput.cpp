/*
 * Parses numbers typed by hand. Spaces and tabs around the text are trimmed and a lone decimal
 * comma is read as the point. Text that is not wholly a number is refused; HeldInteger and
 * Thousandths instead clamp the value into a given range.
 */
#include "screens/HandInput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace calvex {
namespace {

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A person on a decimal-comma desktop types "1,5": a lone comma where no
// point is reads as the point.
std::string PointForComma(std::string_view text) {
    std::string read(text);
    const size_t comma = read.find(',');
    // "1,5" becomes "1.5", while "1,000.5" and "1,2,3" stay as they are and then fail to parse.
    if (comma != std::string::npos && read.find_first_of(",.", comma + 1) == std::string::npos &&
        read.find('.') == std::string::npos)
        read[comma] = '.';
    return read;
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view typed) {
    const std::string text = PointForComma(Trimmed(typed));
    if (text.empty()) return std::nullopt;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars also reads "inf" and "nan", which the finiteness test refuses.
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int32_t> ParseInteger(std::string_view text) {
    text = Trimmed(text);
    // std::from_chars rejects a leading '+', so it is dropped here; "+-5" still fails.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::optional<int32_t> HeldInteger(std::string_view text, int32_t lo, int32_t hi) {
    text = Trimmed(text);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (negative || text.front() == '+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // Past this the value is beyond every int32_t bound: it stops growing.
    constexpr int64_t kBeyond = int64_t{1} << 40;
    int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Saturating keeps a long digit string from overflowing int64_t: "99999999999999" stops at
        // 2^40 and then clamps to hi.
        magnitude = std::min(magnitude * 10 + (c - '0'), kBeyond);
    }
    const int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int32_t>(std::clamp<int64_t>(value, lo, hi));
}

int32_t Thousandths(double units, int32_t lo, int32_t hi) {
    // Half a thousandth is added before truncating, so 0.0006 gives 1 and 0.0004 gives 0.
    const double scaled = std::trunc((units + 0.0005) * 1000.0);
    // Written as !(scaled >= lo) so that a NaN also returns lo.
    if (!(scaled >= lo)) return lo;
    if (scaled > hi) return hi;
    return static_cast<int32_t>(scaled);
}

std::optional<int32_t> ThousandthsOfText(std::string_view text, int32_t lo, int32_t hi) {
    const std::optional<double> units = ParseDecimal(text);
    if (!units) return std::nullopt;
    return Thousandths(*units, lo, hi);
}

}  // namespace calvex
