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

}  // namespace
