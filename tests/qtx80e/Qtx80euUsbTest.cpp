// The USB ports of the QTX80E (over loopback TCP) and the QTX80U (over a
// pseudo-terminal) against their simulated boards, one table for both: the
// switch with its tries, the abort, a port the board does not have, and
// the window's switch that does not wait.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "Qtx80Fixture.h"
#include "Qtx80eModel.h"
#include "Qtx80uModel.h"
#include "SimEntry.h"
#include "link/TransportFactory.h"
#include "platform/Clock.h"
#include "qtx80e/Qtx80e.h"
#include "qtx80u/Qtx80u.h"

namespace calvex::test {
namespace {

// Each TEST_P below runs once for each value here: once against the board reached over loopback
// TCP, and once against the board reached over a pseudo-terminal.
enum class Member { Qtx80e, Qtx80u };

class Qtx80euUsb : public ::testing::TestWithParam<Member> {
protected:
    // The model pointer is kept raw so the tests can script and inspect the board. Ownership
    // passes to the board through the unique_ptr. This works because model is declared before
    // board, so it is set before board is built.
    Qtx80euUsb()
        : model(GetParam() == Member::Qtx80e ? static_cast<qtxsim::Qtx80Model*>(new qtxsim::Qtx80eModel)
                                             : new qtxsim::Qtx80uModel),
          board(std::unique_ptr<qtxsim::SimModel>(model), true) {
        // Every packet the board receives is copied into wire, so the tests can count and filter
        // what the driver sent.
        board.SetObserver([this](const qtxsim::ReceivedPacket& p) { wire.Add(p.bytes); });
    }
    void SetUp() override {
        if (GetParam() == Member::Qtx80e) {
            const int port = board.ListenTcp();
            ASSERT_GT(port, 0);
            // The replacement opener ignores the port the driver asks for and connects to the port
            // the board is listening on. It waits at most 2000 ms and passes the abort descriptor
            // through, so Abort can end a pending connect.
            Transports().openTcp = [port](const std::string& host, int, int abortFd, OpenError& error) {
                return OpenTcpTransport(host, port, 2000, error, abortFd);
            };
            entry.boardType = 5;
            // This address becomes the host argument of the opener above; only the port is
            // overridden there.
            platform::CopyTerminated(entry.address, 100, u"127.0.0.1");
            driver = std::make_unique<TQtx80e>(&callbacks, &entry);
        } else {
            const std::string path = board.OpenPty();
            ASSERT_FALSE(path.empty());
            entry = testsupport::PtyEntry(path, 7);
            driver = std::make_unique<TQtx80u>(&callbacks, &entry);
        }
        // Both branches must end with an open link; a failed open stops the test before its body
        // runs.
        ASSERT_TRUE(driver->LinkOpen());
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so the driver is stopped and
        // freed while board and wire still exist.
        if (driver) driver->Abort(false);
        driver.reset();
    }

    Wire wire;                  // outlives the board's thread, which feeds it
    qtxsim::Qtx80Model* model;  // owned by the board
    qtxsim::SimBoard board;
    testsupport::ScopedSeam<TransportFactory> transports_{Transports(), TransportFactory::Default()};
    TQtxDriverCallbacks callbacks;
    TesterConfigEntry entry{};
    std::unique_ptr<TQtx80Family> driver;
};

TEST_P(Qtx80euUsb, SwitchIsAcknowledged) {
    // Marking the current wire count first means only packets sent by this test's own calls are
    // checked, not those sent while the link was opening.
    const size_t from = wire.Count();
    EXPECT_EQ(driver->SetUsb(2, false, true), kHwOk);
    const auto sent = wire.Since(from, Letter('m', 8));
    ASSERT_EQ(sent.size(), 1u);
    // Byte 2 is copied from the sent packet, so it is not checked. Byte 3 must be the port number
    // 2, and every byte after it must be zero for this off request.
    EXPECT_EQ(sent[0], (Bytes{'m', 8, sent[0][2], 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(model->UsbState(2), 0);
    // Once the board acknowledges, both the model's state and the driver's cached flag show port 1
    // on.
    EXPECT_EQ(driver->SetUsb(1, true, true), kHwOk);
    EXPECT_EQ(model->UsbState(1), 1);
    EXPECT_TRUE(driver->Usb(1).on.load());
}

TEST_P(Qtx80euUsb, SilentSwitchIsSentThreeTimesThenFails) {
    // The board wait is capped at kQuickWaitMs for this test only, so three unanswered tries
    // finish quickly.
    testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), kQuickWaitMs);
    model->SetIgnoreCommands(true);
    const size_t from = wire.Count();
    EXPECT_EQ(driver->SetUsb(1, true, true), kHwNoReply);
    const auto tries = wire.Since(from, Letter('m', 8));
    // The first send plus two more makes three. Byte 2 differs between consecutive tries, so each
    // retry is a fresh packet rather than a copy of the last.
    ASSERT_EQ(tries.size(), 3u);
    EXPECT_NE(tries[0][2], tries[1][2]);
    EXPECT_NE(tries[1][2], tries[2][2]);
    EXPECT_TRUE(driver->Usb(1).on.load()) << "the port keeps the requested state";
}

TEST_P(Qtx80euUsb, AbortEndsTheSwitchAfterTheFirstPacket) {
    model->SetIgnoreCommands(true);
    const size_t from = wire.Count();
    // This thread waits until the first switch packet reaches the board, then aborts while SetUsb
    // is blocked on a reply the model never sends.
    std::thread aborter([&] {
        wire.WaitFor(from, Letter('m', 8));
        driver->Abort(true);
    });
    EXPECT_EQ(driver->SetUsb(2, true, true), kHwAborted);
    aborter.join();
    // Only one packet may be on the wire, which shows the abort stopped the retries.
    EXPECT_EQ(wire.Since(from, Letter('m', 8)).size(), 1u);
}

TEST_P(Qtx80euUsb, PortTheBoardDoesNotHaveIsRefusedBeforeAnythingIsTouched) {
    const size_t from = wire.Count();
    // Ports 0 and 3 lie on either side of ports 1 and 2, which the other tests use. Each must be
    // refused by both calls, and neither driver flag may change.
    for (const int32_t port : {0, 3}) {
        EXPECT_EQ(driver->SetUsb(port, true, true), kHwBadChannel) << port;
        EXPECT_EQ(driver->SendUsbSwitch(port, true, true), 0) << port;
    }
    EXPECT_FALSE(driver->Usb(1).on.load());
    EXPECT_FALSE(driver->Usb(2).on.load());
    // A command behind the refusals: whatever was queued before it is on
    // the wire once it is acknowledged.
    ASSERT_EQ(driver->SetPwm(1, false, true), kHwOk);
    // SetPwm was acknowledged after the refusals, so an empty result shows that the refusals put
    // no switch packet on the wire.
    EXPECT_TRUE(wire.Since(from, Letter('m', 8)).empty());
}

TEST_P(Qtx80euUsb, WindowSwitchDoesNotWait) {
    model->SetIgnoreCommands(true);
    const uint32_t start = platform::TickCount();
    // The board ignores commands, so any call that waited for a reply would block. The false third
    // argument sends without waiting, which the 100 ms bound confirms.
    EXPECT_EQ(driver->SendUsbSwitch(1, true, false), 1);
    EXPECT_LT(platform::TickCount() - start, 100u);
}

// The name generator gives each instantiation a readable suffix instead of an index.
INSTANTIATE_TEST_SUITE_P(Members, Qtx80euUsb, ::testing::Values(Member::Qtx80e, Member::Qtx80u),
                         [](const ::testing::TestParamInfo<Member>& info) {
                             return std::string(info.param == Member::Qtx80e ? "Qtx80e" : "Qtx80u");
                         });

}  // namespace
}  // namespace calvex::test
