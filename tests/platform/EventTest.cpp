#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PeerLibrary.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/StallAwareDeadline.h"

using platform::Event;
using platform::kWaitTimeout;

TEST(Event, WaitAnyGivesLowestSignalledIndexAndResetsOnlyThatAutoEvent) {
    Event autoA(false), autoB(false), manual(true);
    autoB.Set();
    manual.Set();
    autoA.Set();
    EXPECT_EQ(Event::WaitAny({&autoA, &autoB, &manual}, 0), 0);
    EXPECT_FALSE(autoA.IsSet());
    EXPECT_TRUE(autoB.IsSet());
    EXPECT_EQ(Event::WaitAny({&autoA, &autoB, &manual}, 0), 1);
    EXPECT_FALSE(autoB.IsSet());
    // A manual event stays set however often it is taken.
    EXPECT_EQ(Event::WaitAny({&autoA, &autoB, &manual}, 0), 2);
    EXPECT_EQ(Event::WaitAny({&autoA, &autoB, &manual}, 0), 2);
    manual.Reset();
    EXPECT_EQ(Event::WaitAny({&autoA, &autoB, &manual}, 0), kWaitTimeout);
}

TEST(Event, AutoResetReleasesOneWaitOnly) {
    Event e(false, true);
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, TimedWaitExpiresAfterItsTime) {
    Event e;
    const uint32_t start = platform::TickCount();
    EXPECT_FALSE(e.Wait(50));
    const uint32_t waited = platform::TickCount() - start;
    EXPECT_GE(waited, 49u);
    EXPECT_LT(waited, 1000u);
    EXPECT_EQ(Event::WaitAny({&e}, 20), kWaitTimeout);
}

// Spins until the steady clock is `phase` into a millisecond.
void StartAtPhase(std::chrono::nanoseconds phase) {
    using namespace std::chrono;
    for (;;) {
        const auto into = steady_clock::now().time_since_epoch() % milliseconds(1);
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
            const auto start = std::chrono::steady_clock::now();
            platform::StallAwareDeadline deadline(intervalMs);
            ASSERT_EQ(kWaitTimeout, platform::WaitAnyUntil({&never}, deadline));
            ASSERT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(intervalMs))
                << intervalMs << " ms, " << 100 * i << " ns before the millisecond turned";
        }
    }
}

TEST(Event, WaitIsReleasedFromAnotherThread) {
    Event first, second;
    std::atomic<int> index{-2};
    std::thread waiter([&] { index = Event::WaitAny({&first, &second}); });
    second.Set();
    waiter.join();
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(second.IsSet());
}

TEST(Event, ManualEventReleasesEveryWaiter) {
    Event gate(true);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (gate.Wait(5000)) ++released;
        });
    gate.Set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(released, 4);
}

TEST(Event, ManyAutoSetsEachWakeOneConsumer) {
    Event item(false);
    Event done(true);
    std::atomic<int> taken{0};
    std::thread consumer([&] {
        while (Event::WaitAny({&done, &item}) == 1) ++taken;
    });
    for (int i = 0; i < 1000; ++i) {
        item.Set();
        while (item.IsSet()) std::this_thread::yield();
    }
    done.Set();
    consumer.join();
    EXPECT_EQ(taken, 1000);
}

TEST(NamedEvent, SameNameGivesSameObjectInEveryLibrary) {
    Event& abort = platform::NamedEvent("ABORT");
    EXPECT_EQ(&abort, &platform::NamedEvent("ABORT"));
    EXPECT_EQ(&abort, PeerNamedEvent("ABORT"));
    EXPECT_NE(&abort, &platform::NamedEvent("ACK"));
}
