// Time sources: a monotonic millisecond tick count and the local time.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start, monotonic, wrapping at 2^32 like
// the tick count that the engine's logs and time-outs are written against.
uint32_t TickCount();

struct LocalTime {
    int year, month, day;        // month and day from 1
    int hour, minute, second, millisecond;
    int dayOfWeek;               // 0 = Sunday
};

LocalTime Now();

}  // namespace platform
