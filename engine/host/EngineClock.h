// The time sources of the test log: the tick count behind the statement
// stamps and the calendar time of the run header and summary. Tests inject
// their own to check the log byte for byte.
#pragma once

#include <cstdint>

#include "platform/Clock.h"

namespace calvex {

class TEngineClock {
public:
    virtual ~TEngineClock() = default;
    virtual uint32_t Tick() const;
    virtual platform::LocalTime Now() const;
    // Calendar time in whole seconds.
    virtual int64_t Seconds() const;
};

}  // namespace calvex
