// A clock the test sets: a fixed local time, a calendar time that moves
// from the run's start to its end, and a tick count under the test's hand.
#pragma once

#include <atomic>

#include "host/EngineClock.h"

namespace calvex::test {

class FakeClock : public TEngineClock {
public:
    uint32_t Tick() const override { return tick.load(); }
    platform::LocalTime Now() const override { return now; }
    // The first read is the run's start, every later one its end.
    int64_t Seconds() const override { return reads.fetch_add(1) == 0 ? 1000 : 1000 + runSeconds; }

    std::atomic<uint32_t> tick{5000};
    platform::LocalTime now{2026, 3, 7, 9, 5, 4, 0, 6};
    int64_t runSeconds = 7;
    mutable std::atomic<int> reads{0};
};

}  // namespace calvex::test
