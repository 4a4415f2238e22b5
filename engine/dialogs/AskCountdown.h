// The count-down of the ASK dialog, apart from its timer so that tests
// hand it the time: the timer fires after Interval() ms and Tick() takes
// that time off. A time-out of 0 or less never ends.
#pragma once

#include <cstdint>

namespace calvex {

class TAskCountdown {
public:
    explicit TAskCountdown(int32_t timeoutMs = 0) { Restart(timeoutMs); }

    // Starts again from the full time (a key press in the input).
    void Restart() { Restart(timeoutMs_); }
    bool Running() const { return timeoutMs_ > 0 && !expired_; }
    // The timer's next interval: at most a second, so the label counts.
    int32_t Interval() const { return remainingMs_ < 1000 ? remainingMs_ : 1000; }
    // The whole seconds the label shows.
    int32_t SecondsShown() const { return remainingMs_ / 1000; }
    // The timer fired after Interval(): true when the time is up.
    bool Tick();

private:
    void Restart(int32_t timeoutMs);

    int32_t timeoutMs_ = 0;
    int32_t remainingMs_ = 0;
    bool expired_ = false;
};

}  // namespace calvex
