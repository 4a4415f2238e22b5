#include "platform/StallAwareDeadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "HostStopper.h"
#include "platform/Event.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Event;
using platform::kWaitTimeout;

// Spins until the steady clock is `phase` into a millisecond.
void StartAtPhase(std::chrono::nanoseconds phase) {
    using namespace std::chrono;
    for (;;) {
        const auto into = Clock::now().time_since_epoch() % milliseconds(1);
        if (into >= phase && into < phase + nanoseconds(100)) return;
    }
}

// A time-out is the wait's whole interval, wherever within a millisecond
// it began. A tick that turns between the deadline's start and the wait
// is the edge, so the phases close in on the turn 100 ns at a time.
TEST(StallAwareDeadline, AWaitNeverEndsBeforeItsInterval) {
    Event never;
    constexpr int kPhases = 40;
    for (const uint32_t intervalMs : {1u, 2u, 20u}) {
        for (int i = 1; i <= kPhases; ++i) {
            StartAtPhase(std::chrono::milliseconds(1) - std::chrono::nanoseconds(100 * i));
            const auto start = Clock::now();
            platform::StallAwareDeadline deadline(intervalMs);
            ASSERT_EQ(kWaitTimeout, platform::WaitAnyUntil({&never}, deadline));
            ASSERT_GE(Clock::now() - start, std::chrono::milliseconds(intervalMs))
                << intervalMs << " ms, " << 100 * i << " ns before the millisecond turned";
        }
    }
}

// How a deadline that a thread looked at without pause ended, around one
// stop of the whole process.
struct SpunDeadline {
    Clock::time_point passedAt;
    Clock::duration longestGap;  // between two of the thread's own looks
};

SpunDeadline SpinUntilPassed(uint32_t intervalMs, std::atomic<bool>& spinning) {
    platform::StallAwareDeadline deadline(intervalMs);
    spinning.store(true);
    auto last = Clock::now();
    Clock::duration longest{};
    for (bool passed = false; !passed;) {
        passed = deadline.Passed();
        const auto now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
    }
    return {last, longest};
}

// A stop can land anywhere in a look at the deadline, also between the
// look at the host's stalls and the reading of the clock: wherever it
// lands, the deadline gives the host its whole interval after the resume.
// A thread looks without pause while a child stops the process, so the
// stops fall all over the look.
TEST(StallAwareDeadline, AStopAnywhereInALookLeavesTheWholeIntervalAfterTheResume) {
    constexpr uint32_t kIntervalMs = 300;
    constexpr int kStopMs = 400;  // far beyond the watch's beat
    constexpr int kRounds = 12;
    testsupport::HostStops stops;
    int judged = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<bool> spinning{false};
        SpunDeadline spun{};
        std::thread waiter([&] { spun = SpinUntilPassed(kIntervalMs, spinning); });
        while (!spinning.load()) std::this_thread::yield();
        const std::optional<testsupport::HostStops::Stop> stop = stops.StopFor(kStopMs);
        waiter.join();
        ASSERT_TRUE(stop) << "the child did not stop the host";
        // A child that came late stopped the host after the wait: nothing to judge.
        if (spun.longestGap < std::chrono::milliseconds(kStopMs)) continue;
        ++judged;
        const platform::HostStalls seen = platform::SeenHostStalls();
        EXPECT_GE(spun.passedAt - seen.resumedAt, std::chrono::milliseconds(kIntervalMs))
            << "round " << round << ": the deadline passed "
            << std::chrono::duration_cast<std::chrono::milliseconds>(spun.passedAt - seen.resumedAt).count()
            << " ms after the host ran again";
    }
    EXPECT_GT(judged, 0) << "no stop fell within a wait";
}

// How a wait on one event ended, and the host's stalls seen as it ended.
struct EndedWait {
    Clock::time_point begunBy;  // the deadline counts from no sooner
    int woken = kWaitTimeout - 1;
    bool stallWithin = false;  // a stall seen after the wait began
    Clock::duration sinceResume{};
};

// `begun` is raised once the wait's deadline counts, so that the stop and
// the setter are timed from the wait's own start.
EndedWait WaitAcrossAStop(Event& event, uint32_t intervalMs, std::atomic<bool>& begun) {
    EndedWait ended;
    const uint64_t before = platform::SeenHostStalls().count;
    ended.begunBy = Clock::now();
    platform::StallAwareDeadline deadline(intervalMs);
    begun.store(true);
    ended.woken = platform::WaitAnyUntil({&event}, deadline);
    const platform::HostStalls seen = platform::SeenHostStalls();
    ended.stallWithin = seen.count != before;
    ended.sinceResume = seen.lookedAt - seen.resumedAt;
    return ended;
}

// An event set by a thread that wakes as the host resumes, a moment after
// it, past the wait's deadline: the waiter, woken by its deadline at the
// resume, takes the event, or times out a whole interval after the resume
// at the soonest (a loaded host may run the setter later still); with no
// event set, the wait ends no sooner either. The stop is asked as the wait
// begins; a loaded machine that runs the child only after the wait ended
// leaves nothing to judge, and the case is tried again; so does a child
// that stopped the host near the wait's end, which may have come after
// the wait's last look. The setter wakes within the stop for any child up
// to the whole interval late.
TEST(StallAwareDeadline, AnEventSetAsTheHostResumesEndsTheWaitAndNoneTimesOut) {
    constexpr uint32_t kIntervalMs = 300;
    constexpr int kStopMs = 1000;
    constexpr auto kSetAfter = std::chrono::milliseconds(600);  // within the stop
    constexpr auto kSetPastTheResume = std::chrono::milliseconds(2);
    constexpr auto kStopSurelyWithin = std::chrono::milliseconds(kIntervalMs) - std::chrono::milliseconds(50);
    constexpr int kTries = 5;
    testsupport::HostStops stops;
    for (const bool set : {true, false}) {
        SCOPED_TRACE(set ? "event set at the resume" : "no event");
        bool judged = false;
        for (int attempt = 0; attempt < kTries && !judged; ++attempt) {
            Event event;
            EndedWait ended;
            std::atomic<bool> begun{false};
            std::thread waiter([&] { ended = WaitAcrossAStop(event, kIntervalMs, begun); });
            while (!begun.load()) std::this_thread::yield();
            std::thread setter([&] {
                std::this_thread::sleep_for(kSetAfter);
                std::this_thread::sleep_for(kSetPastTheResume);
                if (set) event.Set();
            });
            const std::optional<testsupport::HostStops::Stop> stop = stops.StopFor(kStopMs);
            waiter.join();
            setter.join();
            ASSERT_TRUE(stop) << "the child did not stop the host";
            if (!ended.stallWithin || stop->stopped - ended.begunBy > kStopSurelyWithin) continue;
            judged = true;
            if (!set) {
                EXPECT_EQ(kWaitTimeout, ended.woken);
            }
            if (ended.woken != 0) {
                EXPECT_GE(ended.sinceResume, std::chrono::milliseconds(kIntervalMs))
                    << "a wait timed out "
                    << std::chrono::duration_cast<std::chrono::milliseconds>(ended.sinceResume).count()
                    << " ms after the host ran again";
            }
        }
        EXPECT_TRUE(judged) << "no stop fell within a wait";
    }
}

}  // namespace
