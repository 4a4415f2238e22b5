/*
 * Tests the platform's registered message ids and PumpWindow. Any thread may post a WindowMsg to
 * the window's Handle() through PostMessage, but the window's handler runs only when the owning
 * thread calls Pump or PumpWait, and both return how many messages they delivered. Once a window
 * is destroyed, its handle must refuse posts and nothing may reach the handler.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "PeerLibrary.h"
#include "platform/WindowMessage.h"

using platform::PumpWindow;
using platform::WindowMsg;

// The id must lie in 0xC000..0xFFFF, ignore letter case, and equal the id the peer library gets
// for the same name.
TEST(RegisterWindowMessage, SameNameSameIdAcrossLibrariesAndCase) {
    const uint32_t marnox = platform::RegisterWindowMessage("Marnox");
    EXPECT_GE(marnox, 0xC000u);
    EXPECT_LE(marnox, 0xFFFFu);
    EXPECT_EQ(marnox, platform::RegisterWindowMessage("MARNOX"));
    EXPECT_EQ(marnox, PeerRegisterMessage("Marnox"));
    EXPECT_NE(marnox, platform::RegisterWindowMessage("Wm_Ponquil"));
    EXPECT_EQ(PeerRegisterMessage("Wm_Ponquil"), platform::RegisterWindowMessage("wm_ponquil"));
}

TEST(PumpWindow, PostsFromSeveralThreadsArriveInPostingOrderPerThread) {
    constexpr int kThreads = 4, kPerThread = 500;
    std::vector<WindowMsg> received;
    PumpWindow window([&](const WindowMsg& m) { received.push_back(m); });
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            // wParam carries the poster's index and lParam its sequence number, so the order
            // within each thread can be replayed below.
            for (int i = 0; i < kPerThread; ++i) ASSERT_TRUE(platform::PostMessage(window.Handle(), 0xC001, t, i));
        });
    for (auto& p : posters) p.join();
    EXPECT_EQ(window.Pump(), kThreads * kPerThread);

    std::vector<intptr_t> next(kThreads, 0);
    for (const WindowMsg& m : received) {
        EXPECT_EQ(m.window, window.Handle());
        // next[t] is the count already seen from thread t, so the third message from thread 2 must
        // carry lParam 2.
        EXPECT_EQ(m.lParam, next[m.wParam]++) << "thread " << m.wParam;
    }
}

TEST(PumpWindow, DeliversOnTheOwnerThreadWhenItPumps) {
    std::thread::id deliveredOn;
    PumpWindow window([&](const WindowMsg&) { deliveredOn = std::this_thread::get_id(); });
    std::thread poster([&] { platform::PostMessage(window.Handle(), 1, 0, 0); });
    EXPECT_EQ(window.PumpWait(5000), 1);
    poster.join();
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    // The single post was consumed by the first call, so nothing is left.
    EXPECT_EQ(window.PumpWait(10), 0);
}

TEST(PumpWindow, PostToDestroyedWindowIsDroppedAndReported) {
    auto window = std::make_unique<PumpWindow>([](const WindowMsg&) { FAIL() << "delivered after destruction"; });
    const platform::WindowHandle handle = window->Handle();
    window.reset();
    // PostMessage returns false for a stale handle and for a null handle, and the failing handler
    // shows nothing was delivered.
    EXPECT_FALSE(platform::PostMessage(handle, 1, 2, 3));
    EXPECT_FALSE(platform::PostMessage(0, 1, 2, 3));
}

TEST(PumpWindow, PostingWhileTheWindowIsDestroyedNeverCrashes) {
    for (int round = 0; round < 50; ++round) {
        auto window = std::make_unique<PumpWindow>([](const WindowMsg&) {});
        const platform::WindowHandle handle = window->Handle();
        std::thread poster([handle] {
            // Results are ignored because these posts race the reset on the main thread; the test
            // only requires that neither side crashes.
            for (int i = 0; i < 200; ++i) platform::PostMessage(handle, 1, 0, i);
        });
        window.reset();
        poster.join();
    }
}
