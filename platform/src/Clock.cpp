/*
 * Reads the system clocks: a millisecond tick from the monotonic clock, and the local calendar
 * time, with milliseconds and weekday, from the real-time clock.
 */
#include "platform/Clock.h"

#include <ctime>

namespace platform {

uint32_t TickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    // Cut to 32 bits, the tick wraps to 0 after 4294967295 ms, about 49.7 days.
    return static_cast<uint32_t>(ms);
}

LocalTime Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm fields{};
    localtime_r(&ts.tv_sec, &fields);
    return LocalTime{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                     fields.tm_min, fields.tm_sec, static_cast<int>(ts.tv_nsec / 1000000), fields.tm_wday};
}

}  // namespace platform
