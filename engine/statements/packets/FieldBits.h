// The bits of a serial field that its integer value holds: 8 per byte, at
// most 32, so a bit number can be checked without shifting past the value.
#pragma once

#include <algorithm>
#include <cstdint>

namespace calvex {

inline int32_t FieldBits(int32_t sizeInBytes) { return std::clamp(sizeInBytes, 0, 4) * 8; }

}  // namespace calvex
