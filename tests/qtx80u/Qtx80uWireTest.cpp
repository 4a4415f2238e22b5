// The QTX80U against the simulated QTX80U over a pseudo-terminal: the USB
// switch with its tries, the poll round with 'm' 7, and the expansion
// board's identity.
#include <gtest/gtest.h>

#include <thread>

#include "Qtx80Fixture.h"
#include "Qtx80uModel.h"
#include "platform/Clock.h"
#include "qtx80u/Qtx80u.h"

namespace calvex::test {
namespace {

class Qtx80uWire : public ::testing::Test {
protected:
    Qtx80uWire() : model(new qtxsim::Qtx80uModel), board(std::unique_ptr<qtxsim::SimModel>(model), true) {
        board.SetObserver([this](const qtxsim::ReceivedPacket& p) { wire.Add(p.bytes); });
    }
    void SetUp() override {
        const std::string path = board.OpenPty();
        ASSERT_FALSE(path.empty());
        entry.connectionKind = ConnectionComPort;
        entry.boardType = 7;
        platform::CopyTerminated(entry.address, 100, platform::ToUtf16(path));
        driver = std::make_unique<TQtx80u>(&callbacks, &entry);
        ASSERT_TRUE(driver->LinkOpen());
    }
    void TearDown() override {
        if (driver) driver->Abort(false);
        driver.reset();
    }

    Wire wire;
    qtxsim::Qtx80uModel* model;  // owned by the board
    qtxsim::SimBoard board;
    TQtxDriverCallbacks callbacks;
    TesterConfigEntry entry{};
    std::unique_ptr<TQtx80u> driver;
};

TEST_F(Qtx80uWire, UsbSwitchIsAcknowledged) {
    const size_t from = wire.Count();
    EXPECT_EQ(driver->SetUsb(2, false, true), kHwOk);
    const auto sent = wire.Since(from, Letter('m', 8));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{'m', 8, sent[0][2], 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(model->UsbState(2), 0);
    EXPECT_EQ(driver->SetUsb(1, true, true), kHwOk);
    EXPECT_EQ(model->UsbState(1), 1);
    EXPECT_TRUE(driver->Usb(1).on.load());
}

TEST_F(Qtx80uWire, SilentSwitchIsSentThreeTimesThenFails) {
    model->SetIgnoreCommands(true);
    const size_t from = wire.Count();
    EXPECT_EQ(driver->SetUsb(1, true, true), kHwNoReply);
    const auto tries = wire.Since(from, Letter('m', 8));
    ASSERT_EQ(tries.size(), 3u);
    EXPECT_NE(tries[0][2], tries[1][2]);
    EXPECT_NE(tries[1][2], tries[2][2]);
    EXPECT_TRUE(driver->Usb(1).on.load()) << "the port keeps the requested state";
}

TEST_F(Qtx80uWire, AbortEndsTheSwitchAfterTheFirstPacket) {
    model->SetIgnoreCommands(true);
    const size_t from = wire.Count();
    std::thread aborter([&] {
        wire.WaitFor(from, Letter('m', 8));
        driver->Abort(true);
    });
    EXPECT_EQ(driver->SetUsb(2, true, true), kHwAborted);
    aborter.join();
    EXPECT_EQ(wire.Since(from, Letter('m', 8)).size(), 1u);
}

TEST_F(Qtx80uWire, WindowSwitchDoesNotWait) {
    model->SetIgnoreCommands(true);
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(driver->SendUsbSwitch(1, true, false), 1);
    EXPECT_LT(platform::TickCount() - start, 100u);
}

TEST_F(Qtx80uWire, PollRoundAndExpansionIdKeepTheSequence) {
    model->QueueExpansionId(-1);
    ASSERT_TRUE(wire.WaitFor(
        0, [&](const Bytes&) { return model->Polls() >= 21; }, 3000));
    EXPECT_EQ(driver->GetExpansionBoardId(0), -1);
    EXPECT_EQ(model->PollOrderErrors(), 0);
    EXPECT_EQ(model->Malformed(), 0);
    EXPECT_EQ(driver->SequenceGapCount(), 1) << "only the first reply, against the count's start at 0";
}

}  // namespace
}  // namespace calvex::test
