#include "platform/StallAwareDeadline.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// A loaded host wakes a thread late by some ms; a stop of the whole
// process shows as a gap of many beats.
constexpr auto kBeat = std::chrono::milliseconds(50);
constexpr auto kStallGap = std::chrono::milliseconds(300);

// Started with the library, before any wait or thread count of the
// process, and never destroyed: a wait during the process's exit (a
// static's destructor) still finds it.
class StallWatch {
public:
    // The watch takes no signal: a program that blocks a signal to read it
    // from a descriptor (signalfd) must not have it delivered here, where
    // its default action would end the process.
    StallWatch() : lastBeat_(std::chrono::steady_clock::now()) {
        sigset_t all;
        sigset_t old;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &old);
        std::thread([this] { Run(); }).detach();
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }

    HostStalls Seen() {
        std::lock_guard<std::mutex> g(lock_);
        BeatLocked();
        return stalls_;
    }

private:
    void Run() {
        pthread_setname_np(pthread_self(), "Stall Watch");
        for (;;) {
            std::this_thread::sleep_for(kBeat);
            std::lock_guard<std::mutex> g(lock_);
            BeatLocked();
        }
    }

    // Whoever looks first after a stall (the watch or a waiter) records it.
    void BeatLocked() {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastBeat_ > kStallGap) {
            ++stalls_.count;
            stalls_.resumedAt = now;
        }
        stalls_.lookedAt = now;
        lastBeat_ = now;
    }

    std::mutex lock_;
    std::chrono::steady_clock::time_point lastBeat_;
    HostStalls stalls_{0, {}, {}};
};

StallWatch& Watch() {
    static StallWatch* const watch = new StallWatch;
    return *watch;
}

// The watch beats from the library's load on.
[[maybe_unused]] const bool kWatchStarted = (Watch(), true);

}  // namespace

HostStalls SeenHostStalls() { return Watch().Seen(); }

StallAwareDeadline::StallAwareDeadline(uint32_t intervalMs) : StallAwareDeadline(intervalMs, SeenHostStalls()) {}

StallAwareDeadline::StallAwareDeadline(uint32_t intervalMs, const HostStalls& seen)
    : interval_(intervalMs),
      infinite_(intervalMs == kInfinite),
      deadline_(seen.lookedAt + interval_),
      stallsSeen_(seen.count) {}

// Counted from the look's own instant: a stop that comes after it is seen
// by the next look, while a clock read after the look would count the stop
// against the wait uncredited.
uint32_t StallAwareDeadline::LeftMs() {
    if (infinite_) return kInfinite;
    const HostStalls seen = SeenHostStalls();
    if (seen.count != stallsSeen_) {
        stallsSeen_ = seen.count;
        deadline_ = std::max(deadline_, seen.resumedAt + interval_);
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - seen.lookedAt);
    return left.count() > 0 ? static_cast<uint32_t>(left.count()) : 0;
}

int WaitAnyUntil(std::initializer_list<Event*> events, StallAwareDeadline& deadline) {
    for (;;) {
        const int which = Event::WaitAny(events, deadline.LeftMs());
        if (which != kWaitTimeout || deadline.Passed()) return which;
    }
}

}  // namespace platform
