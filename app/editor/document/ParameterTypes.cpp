/*
 * Interprets a placeholder's comma-separated code list. TypeCodes reads the one-letter codes up to
 * the first "e", and EnumValues reads the items after it. TypeDescription turns each code into a
 * help line, and ValueAccepted asks each code in turn whether it takes a value, matching enum
 * values without regard to case. ParseScriptInteger and IsScriptFloat read numbers as scripts
 * write them and back the numeric codes.
 */
#include "editor/document/ParameterTypes.h"

#include <limits>

#include "base/AppStrings.h"
#include "editor/document/BlockIndentation.h"

namespace editor {

namespace {

constexpr char kEnumCode = 'e';

// Splits at every comma and keeps empty items: "a,,b" gives "a", "" and "b", and an empty list
// gives one empty item.
std::vector<std::string_view> Items(std::string_view codes) {
    std::vector<std::string_view> items;
    std::size_t at = 0;
    while (true) {
        const auto comma = codes.find(',', at);
        items.push_back(codes.substr(at, comma == std::string_view::npos ? comma : comma - at));
        if (comma == std::string_view::npos) return items;
        at = comma + 1;
    }
}

std::string_view Trimmed(std::string_view text) {
    text = WithoutLeadingBlanks(text);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

int DigitValue(char c, int base) {
    // Starting at the base makes any other character fail the final test, and so does a digit too
    // large for the base: '7' in base 2 gives -1, while 'F' in base 16 gives 15.
    int value = base;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

// The digits' value, or nullopt when a character is no digit of the base or
// the value passes `limit`.
std::optional<std::int64_t> DigitsValue(std::string_view digits, int base, std::int64_t limit) {
    // Empty digits give 0, which is how "0b" alone reads as 0.
    std::int64_t value = 0;
    for (char c : digits) {
        const int digit = DigitValue(c, base);
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
        // Checked after every digit, so the value stays within 64 bits; the hex digits "100000000"
        // make 2^32 and fail.
        if (value > limit) return std::nullopt;
    }
    return value;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsMapName(std::string_view value) {
    // A map name starts with "$", or with "rx." or "tx." in any case, so "RX.speed" passes.
    const std::string head = AsciiLower(value.substr(0, 3));
    return value.starts_with('$') || head == "rx." || head == "tx.";
}

bool CodeAccepts(char code, std::string_view value) {
    switch (code) {
    case 'a':
    case 'c':
    case 's':
    case 't':
    case 'x': return !value.empty();
    case 'f': return IsScriptFloat(value);
    case 'i': return ParseScriptInteger(value).has_value();
    // An unreadable value becomes -1 here and 0 below, so it fails both "n" (at least 0) and "p"
    // (at least 1).
    case 'n': return ParseScriptInteger(value).value_or(-1) >= 0;
    case 'p': return ParseScriptInteger(value).value_or(0) >= 1;
    case 'l': {
        const std::string_view list = Trimmed(value);
        // A list may not end with a comma: "a, b" passes and "a," does not.
        return !list.empty() && !list.ends_with(',');
    }
    case 'm': return IsMapName(value);
    case 'v': return value.starts_with('#');
    default: return false;
    }
}

AppText TypeLineText(char code) {
    switch (code) {
    case 'a':
    case 's': return AppText::kStringType;
    case 'c': return AppText::kConditionType;
    case 'f': return AppText::kFloatType;
    case 'i':
    case 'n': return AppText::kIntegerType;
    case 'l': return AppText::kEnumListType;
    case 'm': return AppText::kMapNameType;
    case 'p': return AppText::kPositiveIntegerType;
    case 't': return AppText::kTestingCommandType;
    case 'v': return AppText::kVariableType;
    case 'x': return AppText::kExpressionType;
    default: return AppText::kNone;
    }
}

}  // namespace

std::vector<char> TypeCodes(std::string_view codes) {
    std::vector<char> letters;
    for (std::string_view item : Items(codes)) {
        // Items of any other length are skipped, and reading stops at "e" so that its values are
        // never taken for codes: "n,v,e,x,on" gives n, v and e.
        if (item.size() != 1) continue;
        letters.push_back(item.front());
        if (item.front() == kEnumCode) break;
    }
    return letters;
}

std::vector<std::string> EnumValues(std::string_view codes) {
    std::vector<std::string> values;
    bool afterEnum = false;
    for (std::string_view item : Items(codes)) {
        if (afterEnum) values.emplace_back(item);
        // The flag is set after the test, so the first "e" is not itself a value, but a later one
        // is: "e,on,e" gives "on" and "e".
        afterEnum = afterEnum || item == std::string_view(&kEnumCode, 1);
    }
    return values;
}

std::string TypeDescription(std::string_view codes) {
    std::string description;
    for (char code : TypeCodes(codes)) {
        if (code == kEnumCode) {
            std::string values;
            for (const auto& value : EnumValues(codes)) values += (values.empty() ? "'" : " '") + value + "'";
            description += values + "\n";
        } else if (const AppText text = TypeLineText(code); text != AppText::kNone) {
            description += std::string(AppStrings().Text(text)) + "\n";
        }
    }
    return description;
}

bool ValueAccepted(std::string_view codes, std::string_view value) {
    for (char code : TypeCodes(codes)) {
        if (code == kEnumCode) {
            for (const auto& allowed : EnumValues(codes))
                if (AsciiLower(allowed) == AsciiLower(value)) return true;
        } else if (CodeAccepts(code, value)) {
            return true;
        }
    }
    return false;
}

std::optional<std::int32_t> ParseScriptInteger(std::string_view text) {
    text = Trimmed(text);
    const bool negative = text.starts_with('-');
    // The sign must come right after the outer blanks; "- 5" fails because the blank keeps the
    // rest from matching any form.
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    constexpr std::int64_t kBitsLimit = std::numeric_limits<std::uint32_t>::max();
    std::optional<std::int64_t> magnitude;
    bool asBits = true;
    if (text.starts_with('$')) {
        // "$" or "0x" alone leaves magnitude empty and fails.
        if (text.size() > 1) magnitude = DigitsValue(text.substr(1), 16, kBitsLimit);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        if (text.size() > 2) magnitude = DigitsValue(text.substr(2), 16, kBitsLimit);
    } else if (text.starts_with("0b") || text.starts_with("0B")) {
        magnitude = DigitsValue(text.substr(2), 2, kBitsLimit);
    } else if (AllDigits(text)) {
        asBits = false;
        // The limit is one past INT32_MAX so that "-2147483648" reads; "2147483648" without a sign
        // fails the range check below.
        magnitude = DigitsValue(text, 10, std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1);
    }
    if (!magnitude) return std::nullopt;
    // Hexadecimal and binary digits fill the 32 bits of a two's complement value.
    std::int64_t value = asBits ? static_cast<std::int32_t>(static_cast<std::uint32_t>(*magnitude)) : *magnitude;
    // "$FFFFFFFF" is -1 and "-$FFFFFFFF" is 1, while "-0x80000000" negates INT32_MIN to 2147483648
    // and fails the range check.
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool IsScriptFloat(std::string_view text) {
    text = Trimmed(text);
    const auto dot = text.find('.');
    // Without a fraction it is a non-negative integer in any of the integer forms.
    if (dot == std::string_view::npos) return ParseScriptInteger(text).value_or(-1) >= 0;
    // Needs digits on both sides, no sign and decimal only: "1.5" passes, while ".5", "1.", "-1.5"
    // and "1.2.3" fail.
    return AllDigits(text.substr(0, dot)) && AllDigits(text.substr(dot + 1));
}

}  // namespace editor
