// Asks the board behind a configuration entry for its board-type code: a
// one-byte packet 0xFF answered by {0xFF, code, x}.
#pragma once

#include <cstdint>

#include "shared/TesterConfigEntry.h"

namespace calvex {

inline constexpr uint32_t kProbeTimeoutMs = 1000;
inline constexpr int kProbeBaud = 76800;
inline constexpr int kProbeTcpPort = 64000;

// The code the board answered, or 0 when the link did not open, the
// connection kind has no link, or no answer came within `timeoutMs`.
int32_t ProbeBoardType(const TesterConfigEntry& entry, uint32_t timeoutMs = kProbeTimeoutMs);

}  // namespace calvex
