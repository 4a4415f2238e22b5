#include "platform/StallAwareDeadline.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/Clock.h"

namespace platform {
namespace {

// A loaded host wakes a thread late by some ms; a stop of the whole
// process shows as a gap of many beats.
constexpr uint32_t kBeatMs = 50;
constexpr uint32_t kStallGapMs = 300;

// Started with the library, before any wait or thread count of the
// process, and never destroyed: a wait during the process's exit (a
// static's destructor) still finds it.
class StallWatch {
public:
    // The watch takes no signal: a program that blocks a signal to read it
    // from a descriptor (signalfd) must not have it delivered here, where
    // its default action would end the process.
    StallWatch() : lastBeat_(TickCount()) {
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
            std::this_thread::sleep_for(std::chrono::milliseconds(kBeatMs));
            std::lock_guard<std::mutex> g(lock_);
            BeatLocked();
        }
    }

    // Whoever looks first after a stall (the watch or a waiter) records it.
    void BeatLocked() {
        const uint32_t now = TickCount();
        if (now - lastBeat_ > kStallGapMs) stalls_ = {stalls_.count + 1, now};
        lastBeat_ = now;
    }

    std::mutex lock_;
    uint32_t lastBeat_;
    HostStalls stalls_{0, 0};
};

StallWatch& Watch() {
    static StallWatch* const watch = new StallWatch;
    return *watch;
}

// The watch beats from the library's load on.
[[maybe_unused]] const bool kWatchStarted = (Watch(), true);

}  // namespace

HostStalls SeenHostStalls() { return Watch().Seen(); }

StallAwareDeadline::StallAwareDeadline(uint32_t intervalMs)
    : intervalMs_(intervalMs), deadline_(TickCount() + intervalMs), stallsSeen_(SeenHostStalls().count) {}

uint32_t StallAwareDeadline::LeftMs() {
    if (intervalMs_ == kInfinite) return kInfinite;
    const HostStalls seen = SeenHostStalls();
    if (seen.count != stallsSeen_) {
        stallsSeen_ = seen.count;
        const uint32_t afterResume = seen.resumedAt + intervalMs_;
        if (static_cast<int32_t>(afterResume - deadline_) > 0) deadline_ = afterResume;
    }
    const int32_t left = static_cast<int32_t>(deadline_ - TickCount());
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

int WaitAnyUntil(std::initializer_list<Event*> events, StallAwareDeadline& deadline) {
    for (;;) {
        const int which = Event::WaitAny(events, deadline.LeftMs());
        if (which != kWaitTimeout || deadline.Passed()) return which;
    }
}

}  // namespace platform
