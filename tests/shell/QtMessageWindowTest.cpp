/*
 * Checks that a QtMessageWindow hands messages posted from another thread to its callback in
 * posting order, on the thread that processes Qt events. It also checks that a destroyed window's
 * handle refuses new posts and delivers nothing already queued. ProcessUntil pumps events in 50 ms
 * slices until its condition holds or 5 s pass.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>
#include <thread>

#include "base/QtMessageWindow.h"

namespace {

void ProcessUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

TEST(QtMessageWindow, DeliversWorkerPostsOnTheGuiThreadInOrder) {
    std::vector<intptr_t> received;
    std::thread::id deliveredOn;
    QtMessageWindow window([&](const platform::WindowMsg& m) {
        received.push_back(m.lParam);
        deliveredOn = std::this_thread::get_id();
    });
    std::thread worker([&] {
        for (intptr_t i = 0; i < 100; ++i) platform::PostMessage(window.Handle(), 0xC010, 1, i);
    });
    // All 100 posts are made before any events are processed, so delivery can only come from the
    // pump that follows.
    worker.join();
    ProcessUntil([&] { return received.size() == 100; });
    ASSERT_EQ(received.size(), 100u);
    for (intptr_t i = 0; i < 100; ++i) EXPECT_EQ(received[i], i);
    // The callback must run on the test thread, the one pumping events, not on the worker that
    // posted.
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

TEST(QtMessageWindow, MessagesQueuedForADestroyedWindowAreDropped) {
    int delivered = 0;
    auto window = std::make_unique<QtMessageWindow>([&](const platform::WindowMsg&) { ++delivered; });
    const auto handle = window->Handle();
    EXPECT_TRUE(platform::PostMessage(handle, 1, 0, 0));
    // The first post was accepted, but its queued message must be dropped once the window is gone,
    // and new posts to the handle must fail.
    window.reset();
    EXPECT_FALSE(platform::PostMessage(handle, 1, 0, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
}
