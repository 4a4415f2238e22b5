/*
 * Converts between the script's integer and text values. ParseInteger accepts only a strict
 * decimal form, TextToInt reports text that fails it, and IntToText formats through
 * std::to_string.
 */
#include "values/ValueText.h"

#include "platform/Text.h"
#include "values/Reporting.h"
#include "values/ResultCode.h"

namespace calvex {

std::optional<int32_t> ParseInteger(std::u16string_view text) {
    size_t i = 0;
    bool negative = false;
    // A lone sign consumes the only character, so "-" reaches the empty check below and fails just
    // as "" does.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    if (i == text.size()) return std::nullopt;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
        magnitude = magnitude * 10 + (text[i] - u'0');
        // The magnitude may reach 2^31 so that "-2147483648" parses. Checking after each digit
        // stops a long digit string before int64 could overflow.
        if (magnitude > int64_t{1} << 31) return std::nullopt;
    }
    int64_t value = negative ? -magnitude : magnitude;
    // A positive 2147483648 passes the loop but fails here.
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

int32_t TextToInt(std::u16string_view text) {
    if (auto value = ParseInteger(text)) return *value;
    ReportMessage(ActiveServices(), result::kLocationOnly, kAbort, EngineText::kNotAnInteger,
                  platform::ToUtf8(text).c_str());
    return 0;
}

std::u16string IntToText(int32_t value) {
    std::string digits = std::to_string(value);
    // to_string emits only ASCII digits and '-', so widening each char to char16_t is exact.
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace calvex
