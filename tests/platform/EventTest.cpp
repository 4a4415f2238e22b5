/*
 * Tests platform::Event. An event is set and reset by hand, or resets itself when a wait takes it,
 * and WaitAny returns the lowest index among the set events, or kWaitTimeout. NamedEvent hands out
 * one shared event for each name, and the same object is reached from another library.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PeerLibrary.h"
#include "platform/Clock.h"
#include "platform/Event.h"

using platform::Event;
using platform::kWaitTimeout;

TEST(Event, WaitAnyGivesLowestSignalledIndexAndResetsOnlyThatAutoEvent) {
    // The first constructor argument true keeps the event set until Reset. Each automatic event is
    // taken by one wait, lowest index first.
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
    // The second argument starts the event set, so only the first zero-length wait succeeds.
    Event e(false, true);
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, TimedWaitExpiresAfterItsTime) {
    Event e;
    const uint32_t start = platform::TickCount();
    EXPECT_FALSE(e.Wait(50));
    const uint32_t waited = platform::TickCount() - start;
    // A bound of 49 allows for the clock's tick granularity.
    EXPECT_GE(waited, 49u);
    EXPECT_LT(waited, 1000u);
    EXPECT_EQ(Event::WaitAny({&e}, 20), kWaitTimeout);
}

TEST(Event, WaitIsReleasedFromAnotherThread) {
    Event first, second;
    std::atomic<int> index{-2};
    // With no time-out, WaitAny waits until an event is set. -2 marks that no result was stored.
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
        // Setting waits until the consumer has taken the item, so no two sets merge into one
        // wake-up. done comes first in the list and ends the loop once it is set.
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
    // PeerNamedEvent is reached through another library, and it must give the same object for the
    // same name.
    EXPECT_EQ(&abort, PeerNamedEvent("ABORT"));
    EXPECT_NE(&abort, &platform::NamedEvent("ACK"));
}
