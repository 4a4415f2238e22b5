#include "language/ScanNumbers.h"

#include <charconv>
#include <cmath>

namespace calvex::language {

std::optional<int32_t> Integer32(std::string_view digits, int base) {
    uint64_t value = 0;
    for (char c : digits) {
        const uint64_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * static_cast<uint64_t>(base) + digit;
        // Checked at every digit, so the 64 bits themselves never overflow.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::optional<int32_t> Thousandths(std::string_view text) {
    float number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    const float scaled = (number + 0.0005f) * 1000.0f;
    // 2^31 is exact in float; anything at or above it is no int32.
    if (!std::isfinite(scaled) || scaled >= 2147483648.0f) return std::nullopt;
    return static_cast<int32_t>(scaled);
}

}  // namespace calvex::language
