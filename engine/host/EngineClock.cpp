/*
 * Passes the log's tick and local time on to the platform clock; Seconds comes from std::time.
 */
#include "host/EngineClock.h"

#include <ctime>

namespace calvex {

uint32_t TEngineClock::Tick() const { return platform::TickCount(); }

platform::LocalTime TEngineClock::Now() const { return platform::Now(); }

int64_t TEngineClock::Seconds() const { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace calvex
