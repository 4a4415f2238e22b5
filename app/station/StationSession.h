// What the station asks of the test session that runs on its engine (the
// run screen's): a running test ends, and is logged to its end, before
// the engine closes under it.
#pragma once

class TRunEndNotice;

class IStationSession {
public:
    virtual ~IStationSession() = default;
    virtual bool TestRunning() const = 0;
    // Aborts the running test and returns once the engine has reported its
    // end; at once when no run awaits its end.
    virtual void AbortAndAwaitEnd() = 0;
    // What tells a run's end; none: a run is not seen to end while asked.
    virtual const TRunEndNotice* RunEnds() const { return nullptr; }
};
