// Deadlines that count only time the host ran. A host stopped as a whole
// (every thread at once, then resumed) stops its polls with it, so a board
// that answered was never asked while the host stood still: a wait that
// judged it on the monotonic clock alone would fail a good board. The
// stall is seen from the host's own clock only: a watch thread beats every
// few ms, and a gap far longer than a beat is a stall that ended when the
// gap was seen.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>

#include "platform/Event.h"

namespace platform {

// The latest host stall seen: how many were seen so far, when the host ran
// again after the last one, and when this look was taken. A gap that is
// still open is closed by the call itself; a stop after `lookedAt` is seen
// by a later call.
struct HostStalls {
    uint64_t count;
    std::chrono::steady_clock::time_point resumedAt;
    std::chrono::steady_clock::time_point lookedAt;
};
HostStalls SeenHostStalls();

// A wait's deadline, `intervalMs` from its start; a stall seen after the
// start moves it to a full interval after the resume, so that the board
// gets a poll sent after the resume and the time to answer it. An interval
// of kInfinite never passes.
class StallAwareDeadline {
public:
    explicit StallAwareDeadline(uint32_t intervalMs);

    // Milliseconds left, rounded up so that a wait for them never ends
    // early (0 once the deadline passed, kInfinite for ever).
    uint32_t LeftMs();
    bool Passed() { return LeftMs() == 0; }

private:
    StallAwareDeadline(uint32_t intervalMs, const HostStalls& seen);

    // On the steady clock, not the millisecond tick: a deadline counted
    // from a tick that was about to turn would pass up to 1 ms early.
    std::chrono::milliseconds interval_;
    bool infinite_;
    std::chrono::steady_clock::time_point deadline_;
    uint64_t stallsSeen_;
};

// Event::WaitAny until `deadline` passes: the index of the event set, or
// kWaitTimeout.
int WaitAnyUntil(std::initializer_list<Event*> events, StallAwareDeadline& deadline);

}  // namespace platform
