// The driver result of a PIC programmer result.
#pragma once

#include <cstdint>

#include "base/ResultCodes.h"

namespace calvex {

// -1..-8 map to the programming results -9..-16; any other value shows an
// error box and gives kHwNoReply.
ThwError_t Pic2ThwError(int32_t result);

}  // namespace calvex
