// Kernel-event semantics for the threads of the engine, the drivers and the
// program: auto-reset and manual-reset events, timed waits and a wait on
// several events at once.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace platform {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;
inline constexpr int kWaitTimeout = -1;

class Event {
public:
    // An auto-reset event releases one waiter and resets itself; a manual
    // event stays set until Reset().
    explicit Event(bool manualReset = false, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // True when the event was signalled within `ms` (kInfinite: no limit).
    bool Wait(uint32_t ms = kInfinite);

    // Waits until one of `events` is set. Returns the lowest signalled
    // index (only that event is auto-reset; others keep their state), or
    // kWaitTimeout.
    static int WaitAny(std::span<Event* const> events, uint32_t ms = kInfinite);
    static int WaitAny(std::initializer_list<Event*> events, uint32_t ms = kInfinite);

private:
    struct Waiter;
    // Both run under the lock that every event shares.
    static int TakeFirstSet(std::span<Event* const> events);
    static void Watch(std::span<Event* const> events, Waiter* waiter, bool watch);

    bool manual_;
    bool set_;
    std::vector<Waiter*> waiters_;
};

// Process-wide event by name ("ABORT", "ACK", ...): the same name gives the
// same object in every library of the process. The first call fixes the
// reset mode and initial state; the event lives until the process ends.
Event& NamedEvent(const std::string& name, bool manualReset = true, bool initiallySet = false);

}  // namespace platform
