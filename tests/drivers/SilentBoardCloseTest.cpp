// Closing a driver whose board reads nothing: the scheduler's write is
// blocked on a full output, and the close still ends at once, over every
// transport kind, leaving no thread behind.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "GenericDriver.h"
#include "ScopedSeam.h"
#include "SilentPeer.h"
#include "TestProcess.h"

namespace calvex::test {
namespace {

using testsupport::SilentKind;
using Clock = std::chrono::steady_clock;

constexpr int kWriteStartMs = 5000;
constexpr auto kCloseBound = std::chrono::seconds(2);
constexpr int kLeaveProcMs = 1000;

void Open(TGenericDriver& driver, SilentKind kind) {
    switch (kind) {
    case SilentKind::Serial: driver.OpenComLink(u"COM7", 76800); break;
    case SilentKind::Tcp: driver.OpenTcpLink(u"127.0.0.1", 2001); break;
    case SilentKind::Usb: driver.OpenUsbLink(u"VEL0001", 76800); break;
    }
}

// How long destroying the driver took; a close that does not end in the
// bound is released by reading the board's input, so the test ends.
Clock::duration TimeClose(std::unique_ptr<TGenericDriver> driver, testsupport::SilentPeer& peer) {
    const Clock::time_point start = Clock::now();
    auto closed = std::async(std::launch::async, [&driver] { driver.reset(); });
    if (closed.wait_for(kCloseBound) == std::future_status::timeout) {
        while (closed.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout) peer.Drain();
        return Clock::duration::max();
    }
    return Clock::now() - start;
}

struct Row {
    SilentKind kind;
    bool boardReads;  // control: the board reads what it is sent
};

class SilentBoardClose : public ::testing::TestWithParam<Row> {};

TEST_P(SilentBoardClose, EndsWithinBoundAndLeavesNoThread) {
    const Row row = GetParam();
    SCOPED_TRACE(testsupport::KindName(row.kind));
    testsupport::SilentPeer peer(row.kind);
    if (row.boardReads) peer.Drain();
    testsupport::ScopedSeam<TransportFactory> factory(Transports(), Transports());
    peer.Serve(Transports());
    // A sanitizer's runtime starts a thread of its own with the process's
    // first one: one started and joined first keeps it out of the count.
    std::thread([] {}).join();
    const int threadsBefore = testprocess::ThreadCount();

    auto driver = std::make_unique<TGenericDriver>(nullptr, 1);
    Open(*driver, row.kind);
    ASSERT_TRUE(driver->SchedulerRunning());
    ASSERT_TRUE(peer.WaitWriteStarted(kWriteStartMs));

    EXPECT_LT(TimeClose(std::move(driver), peer), kCloseBound);
    // A joined thread leaves /proc a moment after its join returned.
    EXPECT_TRUE(testprocess::Eventually(
        [&] {
            return testprocess::ThreadsNamed("Generic Packet Scheduler") == 0 &&
                   testprocess::ThreadsNamed("TCom Rx") == 0 && testprocess::ThreadCount() == threadsBefore;
        },
        kLeaveProcMs))
        << "threads left: " << testprocess::ThreadCount() - threadsBefore;
}

INSTANTIATE_TEST_SUITE_P(Kinds, SilentBoardClose,
                         ::testing::Values(Row{SilentKind::Serial, false}, Row{SilentKind::Serial, true},
                                           Row{SilentKind::Tcp, false}, Row{SilentKind::Tcp, true},
                                           Row{SilentKind::Usb, false}, Row{SilentKind::Usb, true}));

}  // namespace
}  // namespace calvex::test
