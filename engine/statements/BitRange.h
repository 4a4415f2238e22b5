// The check every statement on a digital bit range makes: bits first..last,
// counted from 1, lowest first.
#pragma once

#include <cstdint>
#include <string>

namespace calvex {

// Why the range cannot be used, or empty when it can.
std::u16string BitRangeError(int32_t first, int32_t last);

}  // namespace calvex
