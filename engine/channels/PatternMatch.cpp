#include "channels/PatternMatch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "channels/ChannelResults.h"
#include "channels/Printable.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {
namespace {

bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }
bool IsHexDigit(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
uint32_t HexValue(char16_t c) {
    if (c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// A capture's format: its letter and, for raw bytes, count and order.
struct TCaptureFormat {
    char16_t letter = 'd';
    int32_t rawCount = 1;
    bool mostSignificantFirst = true;
};

// Whether `byte` belongs to the bytes a capture of `letter` takes.
bool TakenBy(char16_t letter, uint8_t byte) {
    switch (letter) {
    case 'd': return IsDigit(byte) || byte == '-' || byte == '+';
    case 'x': return IsHexDigit(byte);
    case 'b': return byte == '0' || byte == '1';
    case 'f': return IsDigit(byte) || byte == '.' || byte == '-' || byte == '+' || byte == 'e' || byte == 'E';
    case 's': return byte != 13 && byte != 10 && byte != 0;
    default: return false;
    }
}

// What a numeric capture reads: its value, or why it has none.
struct TCaptured {
    enum class Kind { Value, NoNumber, TooWide } kind;
    int32_t value = 0;
};

constexpr TCaptured NoNumber() { return {TCaptured::Kind::NoNumber}; }
constexpr TCaptured TooWide() { return {TCaptured::Kind::TooWide}; }
constexpr TCaptured ValueOf(int32_t value) { return {TCaptured::Kind::Value, value}; }

constexpr int64_t kLowestInt = std::numeric_limits<int32_t>::min();
constexpr int64_t kHighestInt = std::numeric_limits<int32_t>::max();
constexpr uint64_t kThirtyTwoBits = std::numeric_limits<uint32_t>::max();

// Digits of `base` with an optional sign (base 10 only). A decimal number
// fits the variable's signed 32 bits; hexadecimal and binary digits name
// bits, so up to 32 of them fit and the highest one is the sign.
TCaptured WholeNumber(std::span<const uint8_t> text, uint32_t base) {
    bool negative = false;
    if (base == 10 && !text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text = text.subspan(1);
    }
    if (text.empty()) return NoNumber();
    uint64_t value = 0;
    bool wide = false;
    for (const uint8_t byte : text) {
        if (!IsHexDigit(byte)) return NoNumber();
        const uint32_t digit = HexValue(byte);
        if (digit >= base) return NoNumber();
        value = value * base + digit;
        // Held just above 32 bits, so that no number of digits overflows it.
        if (value > kThirtyTwoBits) {
            wide = true;
            value = kThirtyTwoBits + 1;
        }
    }
    if (wide) return TooWide();
    if (base != 10) return ValueOf(static_cast<int32_t>(static_cast<uint32_t>(value)));
    const int64_t signedValue = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    if (signedValue < kLowestInt || signedValue > kHighestInt) return TooWide();
    return ValueOf(static_cast<int32_t>(signedValue));
}

// Whether a real that is beyond a double's range is beyond it towards 0:
// its first significant digit lies below the units.
bool Tiny(const char* first, const char* last) {
    const std::string_view text(first, static_cast<size_t>(last - first));
    const size_t e = text.find_first_of("eE");
    std::string_view mantissa = text.substr(0, e);
    if (!mantissa.empty() && (mantissa[0] == '-' || mantissa[0] == '+')) mantissa.remove_prefix(1);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t significant = mantissa.find_first_not_of("0.");
    if (significant == std::string_view::npos) return true;
    // The power of ten of the first significant digit.
    int64_t power = significant < point ? static_cast<int64_t>(point - significant) - 1
                                        : -static_cast<int64_t>(significant - point);
    if (e != std::string_view::npos) {
        std::string_view digits = text.substr(e + 1);
        const bool down = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
        int32_t exponent = 0;
        // An exponent beyond 32 bits outweighs any mantissa a line holds.
        if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc())
            exponent = std::numeric_limits<int32_t>::max();
        power += down ? -exponent : exponent;
    }
    return power < 0;
}

// A real number in thousandths, read the same under every locale; it fits
// when the thousandths fit the variable's signed 32 bits.
TCaptured Thousandths(std::span<const uint8_t> text) {
    const auto* first = reinterpret_cast<const char*>(text.data());
    const char* last = first + text.size();
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range && end == last) return Tiny(first, last) ? ValueOf(0) : TooWide();
    if (error != std::errc() || end != last) return NoNumber();
    const double scaled = std::trunc(value * 1000.0);
    if (!(scaled >= static_cast<double>(kLowestInt) && scaled <= static_cast<double>(kHighestInt))) return TooWide();
    return ValueOf(static_cast<int32_t>(scaled));
}

// N bytes in the chosen order; beyond four, the bytes above the low four
// must be 0 for the value to fit.
TCaptured RawValue(std::span<const uint8_t> bytes, bool mostSignificantFirst) {
    uint32_t value = 0;
    bool wide = false;
    const auto take = [&](uint8_t byte) {
        wide = wide || (value >> 24) != 0;
        value = value << 8 | byte;
    };
    if (mostSignificantFirst) {
        for (const uint8_t byte : bytes) take(byte);
    } else {
        for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) take(*it);
    }
    return wide ? TooWide() : ValueOf(static_cast<int32_t>(value));
}

class TPatternWalk {
public:
    TPatternWalk(std::u16string_view pattern, std::span<const uint8_t> received, MatchServices& services)
        : pattern_(pattern), received_(received), services_(services) {}

    int32_t Run() {
        while (at_ < pattern_.size()) {
            const char16_t c = pattern_[at_];
            std::optional<int32_t> failed;
            if (c == '#')
                failed = Capture();
            else if (c == '*') {
                if (pattern_.size() - at_ < 2) return channel::kOk;
                failed = Wildcard();
            } else if (c == '?') {
                if (next_ == received_.size()) return Mismatch();
                ++at_;
                ++next_;
            } else
                failed = Literal();
            if (failed) return *failed;
        }
        return next_ == received_.size() ? channel::kOk : channel::kStringMismatch;
    }

private:
    // The byte the template item at the cursor stands for, the cursor moved
    // past it; nullopt after a logged template error.
    std::optional<uint16_t> LiteralAt(size_t& at) {
        const char16_t c = pattern_[at++];
        if (c != '\\' || at == pattern_.size()) return c;
        const char16_t escaped = pattern_[at++];
        switch (escaped) {
        case 'f': return 12;
        case 'n': return 10;
        case 'r': return 13;
        case 't': return 9;
        case 'x': break;
        default: return escaped;
        }
        const std::u16string_view digits = pattern_.substr(at, 2);
        if (digits.size() < 2 || !IsHexDigit(digits[0]) || !IsHexDigit(digits[1])) {
            Log(EngineStrings().Format(EngineText::kInvalidHexValue, platform::ToUtf8(digits).c_str()));
            return std::nullopt;
        }
        at += 2;
        return static_cast<uint16_t>(HexValue(digits[0]) << 4 | HexValue(digits[1]));
    }

    std::optional<int32_t> Literal() {
        const std::optional<uint16_t> byte = LiteralAt(at_);
        if (!byte) return channel::kMessageLogged;
        if (next_ == received_.size() || received_[next_] != *byte) return Mismatch();
        ++next_;
        return std::nullopt;
    }

    // Skips received bytes up to the template character after the `*`, taken
    // as it stands (an escape's backslash too); the item that begins there
    // is then matched as usual.
    std::optional<int32_t> Wildcard() {
        const size_t target = at_ + 1;
        const char16_t c = pattern_[target];
        if (c == '#') return Fail(EngineText::kVariableAfterWildcard);
        if (c == '*') return Fail(EngineText::kWildcardAfterWildcard);
        while (next_ < received_.size() && received_[next_] != c) ++next_;
        if (next_ == received_.size()) return Mismatch();
        at_ = target;
        return std::nullopt;
    }

    std::optional<int32_t> Capture() {
        const size_t close = pattern_.find(u'#', at_ + 1);
        if (close == std::u16string_view::npos) return Fail(EngineText::kMissingHashInExpected);
        const std::u16string_view inside = pattern_.substr(at_ + 1, close - at_ - 1);
        const size_t colon = inside.find(u':');
        const std::u16string_view name = inside.substr(0, colon);
        TCaptureFormat format;
        if (colon != std::u16string_view::npos && !ReadFormat(inside.substr(colon + 1), format)) {
            Log(EngineStrings().Format(EngineText::kInvalidFormatSpecifier, platform::ToUtf8(inside).c_str()));
            return channel::kMessageLogged;
        }
        at_ = close + 1;
        return format.letter == 'r' ? StoreRaw(name, format) : StoreTaken(name, format.letter);
    }

    // Exactly one letter; for r one digit and one order letter may follow.
    static bool ReadFormat(std::u16string_view text, TCaptureFormat& format) {
        if (text.empty()) return false;
        format.letter = text[0];
        text.remove_prefix(1);
        if (format.letter != 'r') return text.empty();
        if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
            format.rawCount = text[0] - '0';
            text.remove_prefix(1);
        }
        if (!text.empty()) {
            format.mostSignificantFirst = text[0] == 'm';
            text.remove_prefix(1);
        }
        return text.empty();
    }

    std::optional<int32_t> StoreRaw(std::u16string_view name, const TCaptureFormat& format) {
        const auto count = static_cast<size_t>(format.rawCount);
        if (count == 0 || received_.size() - next_ < count) return Mismatch();
        const std::span<const uint8_t> bytes = received_.subspan(next_, count);
        next_ += count;
        return StoreNumber(name, bytes, RawValue(bytes, format.mostSignificantFirst));
    }

    // Takes the bytes of the format's class; taking none, or bytes that do
    // not read as a value, is a mismatch; a value too wide for the variable
    // fails as such.
    std::optional<int32_t> StoreTaken(std::u16string_view name, char16_t letter) {
        if (letter != 'd' && letter != 'x' && letter != 'b' && letter != 'f' && letter != 's') {
            Log(EngineStrings().Format(EngineText::kInvalidFormatLetter,
                                       static_cast<int>(letter < 256 ? letter : '?')));
            return channel::kMessageLogged;
        }
        const size_t first = next_;
        while (next_ < received_.size() && TakenBy(letter, received_[next_])) ++next_;
        const std::span<const uint8_t> taken = received_.subspan(first, next_ - first);
        if (taken.empty()) return Mismatch();
        if (letter == 's') {
            if (services_.StoreText(name, std::u16string(taken.begin(), taken.end()))) return std::nullopt;
            return Undefined(name);
        }
        return StoreNumber(name, taken,
                           letter == 'f'   ? Thousandths(taken)
                           : letter == 'x' ? WholeNumber(taken, 16)
                           : letter == 'b' ? WholeNumber(taken, 2)
                                           : WholeNumber(taken, 10));
    }

    // A number that does not fit the variable fails the capture rather
    // than being stored cut to 32 bits.
    std::optional<int32_t> StoreNumber(std::u16string_view name, std::span<const uint8_t> taken,
                                       const TCaptured& captured) {
        switch (captured.kind) {
        case TCaptured::Kind::NoNumber: return Mismatch();
        case TCaptured::Kind::TooWide: return TooWideFor(name, taken);
        case TCaptured::Kind::Value: break;
        }
        if (services_.StoreInt(name, captured.value)) return std::nullopt;
        return Undefined(name);
    }

    int32_t TooWideFor(std::u16string_view name, std::span<const uint8_t> taken) {
        Log(EngineStrings().Format(EngineText::kCaptureTooWide, platform::ToUtf8(ToPrintable(taken, false)).c_str(),
                                   platform::ToUtf8(name).c_str()));
        Log(EngineStrings().Format(EngineText::kMismatchReceived,
                                   platform::ToUtf8(ToPrintable(received_, false)).c_str()));
        return channel::kMessageLogged;
    }

    int32_t Undefined(std::u16string_view name) {
        Log(EngineStrings().Format(EngineText::kVariableUndefined, platform::ToUtf8(name).c_str()));
        return channel::kMessageLogged;
    }

    int32_t Mismatch() {
        Log(EngineStrings().Text(EngineText::kStringMismatch));
        Log(EngineStrings().Format(EngineText::kMismatchReceived,
                                   platform::ToUtf8(ToPrintable(received_, false)).c_str()));
        Log(EngineStrings().Format(EngineText::kMismatchExpected, platform::ToUtf8(pattern_).c_str()));
        return channel::kMessageLogged;
    }

    int32_t Fail(EngineText message) {
        Log(EngineStrings().Text(message));
        return channel::kMessageLogged;
    }

    void Log(const std::string& text) { services_.LogMessage(platform::ToUtf16(text)); }

    std::u16string_view pattern_;
    std::span<const uint8_t> received_;
    MatchServices& services_;
    size_t at_ = 0;    // template cursor
    size_t next_ = 0;  // next received byte
};

}  // namespace

int32_t MatchReceivedString(std::u16string_view pattern, std::span<const uint8_t> received, MatchServices& services) {
    return TPatternWalk(pattern, received, services).Run();
}

}  // namespace calvex
