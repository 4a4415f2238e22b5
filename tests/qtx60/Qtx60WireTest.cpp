// A QTX60 driver against the simulated QTX60 over a pseudo-terminal, opened
// as its USB device through the transport seam.
#include <gtest/gtest.h>

#include <future>

#include "Qtx60Model.h"
#include "Qtx80Fixture.h"
#include "SimEntry.h"
#include "TestProcess.h"
#include "UsbOverPty.h"
#include "qtx60/Qtx60.h"

namespace calvex::test {
namespace {

// Every packet that reaches the board is copied into wire. wire is declared before board, so it
// outlives the board's thread that feeds it.
class Qtx60Board : public ::testing::Test {
protected:
    Qtx60Board() : model(new qtxsim::Qtx60Model), board(std::unique_ptr<qtxsim::SimModel>(model), true) {
        board.SetObserver([this](const qtxsim::ReceivedPacket& p) { wire.Add(p.bytes); });
    }
    void SetUp() override {
        const std::string path = board.OpenPty();
        ASSERT_FALSE(path.empty());
        entry = testsupport::PtyEntry(path, 3);  // ignored: always the USB device
        driver = std::make_unique<TQtx60>(&callbacks, &entry);
        ASSERT_TRUE(driver->LinkOpen());
    }
    void TearDown() override {
        if (driver) driver->Abort(false);
        driver.reset();
    }
    // Waits for the first 'f' packet from index from on and returns its byte 1. This is the number
    // an 'o' reply must echo. It returns 0 if no 'f' comes within the wait.
    uint8_t SwitchSequence(size_t from) {
        const auto f = wire.WaitFor(from, Letter('f'));
        return f ? (*f)[1] : 0;
    }

    UsbOverPty usb;
    Wire wire;
    qtxsim::Qtx60Model* model;
    qtxsim::SimBoard board;
    TQtxDriverCallbacks callbacks;
    TesterConfigEntry entry{};
    std::unique_ptr<TQtx60> driver;
};

// After 15 polls, the model saw no polls out of order and no malformed packets. No 'j' packet
// named a supply above 2.
TEST_F(Qtx60Board, IdlePollsTwoSuppliesStatusThenInputsAndExtension) {
    ASSERT_TRUE(testprocess::Eventually([&] { return model->Polls() >= 15; }, 3000));
    EXPECT_EQ(0, model->PollOrderErrors());
    EXPECT_EQ(0, model->Malformed());
    EXPECT_TRUE(wire.Since(0, [](const Bytes& p) { return p[0] == 'j' && p[2] > 2; }).empty());
}

// The data of each 'g' packet starts at byte 3. Only the Cr, Lf and CrLf modes append their
// ending; the RxAny modes append nothing. from is taken after each configuration, so each case
// finds its own 'g'.
TEST_F(Qtx60Board, ReceiveAnyModesAppendNothingToSentText) {
    struct Eol {
        int32_t mode;
        Bytes appended;
    };
    const Eol cases[] = {
        {kEolCrRxAny, {}}, {kEolLfRxAny, {}}, {kEolCr, {'\r'}}, {kEolLf, {'\n'}}, {kEolCrLf, {'\r', '\n'}}};
    const uint8_t text[] = {'A', 'B'};
    for (const Eol& c : cases) {
        ASSERT_EQ(kHwOk, driver->ConfigSerial(1, 9600, 0, 0, 0, 1, 1, 0, c.mode, true));
        const size_t from = wire.Count();
        ASSERT_EQ(kHwOk, driver->UartWrite(1, text, 2, 1000)) << c.mode;
        const auto sent = wire.WaitFor(from, Letter('g'));
        ASSERT_TRUE(sent) << c.mode;
        Bytes data(sent->begin() + 3, sent->end());
        Bytes want{'A', 'B'};
        want.insert(want.end(), c.appended.begin(), c.appended.end());
        EXPECT_EQ(want, data) << c.mode;
    }
}

// Channels 0 and 1 are sent in byte 2 of the 'g' packet. 2 and -1 are rejected before anything is
// sent, so those cases skip the wait.
TEST_F(Qtx60Board, UartWriteNamesTheUartAsChannelZeroOrOne) {
    struct Channel {
        int32_t channel;
        ThwError_t result;
    };
    const Channel cases[] = {{0, kHwOk}, {1, kHwOk}, {2, kHwBadChannel}, {-1, kHwBadChannel}};
    ASSERT_EQ(kHwOk, driver->ConfigSerial(1, 9600, 0, 0, 0, 1, 1, 0, kEolNone, true));
    const uint8_t text[] = {'A'};
    for (const Channel& c : cases) {
        const size_t from = wire.Count();
        ASSERT_EQ(c.result, driver->UartWrite(c.channel, text, 1, 1000)) << c.channel;
        if (c.result != kHwOk) continue;
        const auto sent = wire.WaitFor(from, Letter('g'));
        ASSERT_TRUE(sent) << c.channel;
        EXPECT_EQ(c.channel, (*sent)[2]) << c.channel;
    }
    EXPECT_EQ(0, model->Malformed());
}

// The model ignores commands, so the unawaited switch stays open until the test answers it. A
// fresh reading must not return while it is open, even as input reports come. Echoing the 'f'
// packet's number in an 'o' reply releases the reading, which then returns input 1.
TEST_F(Qtx60Board, FreshReadingWaitsForTheSupplySwitchInFlight) {
    model->SetDigitalInputs(1);
    model->SetIgnoreCommands(true);  // the 'f' stays unanswered until the test answers it
    const size_t from = wire.Count();
    ASSERT_EQ(kHwOk, driver->SetSupply(1, true, false));
    auto reading = std::async(std::launch::async, [&] { return driver->TestDigital(1, TSample::Fresh); });
    const uint8_t sequence = SwitchSequence(from);
    // Inputs keep arriving meanwhile; the reading still waits for the switch.
    ASSERT_TRUE(wire.WaitFor(wire.Count(), Letter('i')));
    EXPECT_EQ(std::future_status::timeout, reading.wait_for(std::chrono::milliseconds(0)));
    board.SendPacket({'o', sequence});
    EXPECT_EQ(TReading::Of(1), reading.get());
}

// The unanswered switch fails the first reading, and the failed wait clears it, so the second
// reading returns 0. The abort given before the third reading makes it end as kHwAborted.
TEST_F(Qtx60Board, UnansweredSwitchFailsTheReadingAndAbortEndsIt) {
    model->SetIgnoreCommands(true);
    ASSERT_EQ(kHwOk, driver->SetSupply(2, true, false));
    EXPECT_EQ(TReading::Failed(kHwNoReply), driver->TestAnalog(1, TSample::Fresh));
    // Answered by the failed wait: the next reading waits for data only.
    EXPECT_EQ(TReading::Of(0), driver->TestAnalog(1, TSample::Fresh));
    ASSERT_EQ(kHwOk, driver->SetSupply(2, false, false));
    driver->Abort(true);
    EXPECT_EQ(TReading::Failed(kHwAborted), driver->TestSupplyCurrent(1, TSample::Fresh));
}

// One extension byte of 0x01 adds inputs 21 to 28. Input 21 is bit 0 and reads 1; input 28 is bit
// 7 and reads 0; input 29 does not exist.
TEST_F(Qtx60Board, ExtensionInputsFollowTheTwentyBoardInputs) {
    EXPECT_EQ(TReading::Failed(kHwBadChannel), driver->TestDigital(21, TSample::Fresh));
    model->SetExtensionInputs({0x01});
    ASSERT_EQ(kHwOk, driver->ConfigExtIo(1, 0, true));
    EXPECT_EQ(TReading::Of(1), driver->TestDigital(21, TSample::Fresh));
    EXPECT_EQ(TReading::Of(0), driver->TestDigital(28, TSample::Fresh));
    EXPECT_EQ(TReading::Failed(kHwBadChannel), driver->TestDigital(29, TSample::Fresh));
}

}  // namespace
}  // namespace calvex::test
