// 32-bit two's-complement arithmetic of script integers: every operation
// wraps modulo 2^32 and none can fault.
#pragma once

#include <cstdint>
#include <limits>

namespace calvex::wrapping {

constexpr int32_t FromBits(uint32_t bits) { return static_cast<int32_t>(bits); }
constexpr uint32_t Bits(int32_t value) { return static_cast<uint32_t>(value); }

constexpr int32_t Add(int32_t a, int32_t b) { return FromBits(Bits(a) + Bits(b)); }
constexpr int32_t Subtract(int32_t a, int32_t b) { return FromBits(Bits(a) - Bits(b)); }
constexpr int32_t Multiply(int32_t a, int32_t b) { return FromBits(Bits(a) * Bits(b)); }
constexpr int32_t Negate(int32_t a) { return FromBits(0u - Bits(a)); }
constexpr int32_t Abs(int32_t a) { return a < 0 ? Negate(a) : a; }

// Truncates toward zero; the most negative value divided by -1 wraps to
// itself. The divisor must not be 0.
constexpr int32_t Divide(int32_t a, int32_t b) {
    if (b == -1) return Negate(a);
    return a / b;
}

// Sign of the dividend; the most negative value modulo -1 is 0.
constexpr int32_t Remainder(int32_t a, int32_t b) {
    if (b == -1) return 0;
    return a % b;
}

constexpr int32_t ShiftLeft(int32_t a, int32_t count) { return FromBits(Bits(a) << (Bits(count) & 31u)); }
constexpr int32_t ShiftRight(int32_t a, int32_t count) { return a >> (Bits(count) & 31u); }

}  // namespace calvex::wrapping
