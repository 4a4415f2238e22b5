// A QTX50 driver against the simulated QTX50 over a pseudo-terminal, opened
// as its USB device through the transport seam; frames carry no checksum.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include "Qtx50Model.h"
#include "ScopedSeam.h"
#include "SimBoard.h"
#include "SimEntry.h"
#include "TestProcess.h"
#include "UsbOverPty.h"
#include "platform/Clock.h"
#include "qtx50/Qtx50.h"

namespace calvex::test {
namespace {

// Records what the driver reports through its statusChanged callback. The fields are atomic
// because the test polls them while the callback writes them. last starts at -1, so a first report
// of status 0 still differs from no report at all.
struct StatusLog {
    std::atomic<int32_t> last{-1};
    std::atomic<int> count{0};
    // The signature matches the driver's statusChanged callback. c is the context the fixture
    // stores in callbacks.context, which is this StatusLog.
    static void Changed(int32_t status, void* c) {
        auto* self = static_cast<StatusLog*>(c);
        self->last.store(status);
        self->count.fetch_add(1);
    }
};

class Qtx50Board : public ::testing::Test {
protected:
    // model is handed to the board, which then owns it; the raw pointer stays valid as long as
    // board lives. The init list reads model before it builds board, so model must stay declared
    // above board.
    Qtx50Board() : model(new qtxsim::Qtx50Model), board(std::unique_ptr<qtxsim::SimModel>(model), false) {
        // The callbacks are set here, before SetUp builds the driver with a pointer to them.
        callbacks.statusChanged = &StatusLog::Changed;
        callbacks.context = &status;
    }
    void SetUp() override {
        const std::string path = board.OpenPty();
        // An empty path means no pseudo-terminal was opened, so no driver is made.
        ASSERT_FALSE(path.empty());
        entry = testsupport::PtyEntry(path, 80, ConnectionNone);
        // The driver keeps pointers to callbacks and entry. driver is declared last, so it is
        // destroyed before both of them.
        driver = std::make_unique<TQtx50>(&callbacks, &entry);
        ASSERT_TRUE(driver->LinkOpen());
    }
    void TearDown() override {
        // driver is null when SetUp failed before it was made.
        if (driver) driver->Abort(false);
        driver.reset();
    }
    // Polls for up to 3000 ms until the model's last outputs packet is 23 bytes long and its byte
    // 21 equals group5. For example, after SetDigital(5, 1, 8, 0xA5, true), OutputsShow(0xA5)
    // becomes true.
    bool OutputsShow(uint8_t group5) {
        return testprocess::Eventually(
            [&] {
                const qtxsim::Bytes t = model->LastOutputs();
                return t.size() == 23 && t[21] == group5;
            },
            3000);
    }

    // Declared first, so it is built before the board and driver and destroyed after them.
    UsbOverPty usb;
    qtxsim::Qtx50Model* model;
    qtxsim::SimBoard board;
    StatusLog status;
    TQtxDriverCallbacks callbacks;
    TesterConfigEntry entry{};
    std::unique_ptr<TQtx50> driver;
};

// 0x80001 sets bits 0 and 19, which are inputs 1 and 20; bit 1 (input 2) stays clear. The wait for
// a counted input reply makes sure the board has reported at least once before the readings.
TEST_F(Qtx50Board, AcknowledgedConfigurationAndInputs) {
    model->SetDigitalInputs(0x80001);
    model->SetAnalogInput(8, 4321);
    model->SetSupplyCurrent(2, -12);
    EXPECT_EQ(kHwOk, driver->SetSupply(1, true, true));
    // After supply 1 is switched on the model has received 'U', 1, 0. The reset test later expects
    // 'U', 0, 0.
    EXPECT_EQ((qtxsim::Bytes{'U', 1, 0}), model->LastConfig('U'));
    ASSERT_TRUE(testprocess::Eventually([&] { return driver->Count().inputReplies.load() > 0; }, 3000));
    EXPECT_EQ(TReading::Of(1), driver->TestDigital(1, TSample::Fresh));
    EXPECT_EQ(TReading::Of(1), driver->TestDigital(20, TSample::Fresh));
    EXPECT_EQ(TReading::Of(0), driver->TestDigital(2, TSample::Fresh));
    EXPECT_EQ(TReading::Of(4321), driver->TestAnalog(8, TSample::Fresh));
    EXPECT_EQ(TReading::Of(-12), driver->TestSupplyCurrent(2, TSample::Fresh));
    // A count of 0 means the model parsed every packet the driver sent.
    EXPECT_EQ(0, model->Malformed());
}

// A reading that asks for a fresh sample, as one after a stimulus or a wait
// does, reflects what was done before it: the board's reply to the packets
// that carried the stimulus, never one sent before them. Each case reads
// before its stimulus as its control; the cases run in turn on one board.
constexpr TReading Value(int32_t value) { return TReading::Of(value); }

// The cases run in order on one board, so each case's before is the previous case's after. For
// example, supply 1 reads 250 after it is switched on, and that is the before of the switch-off
// case. The load of 250 on supply 1, the outputs wired back, and one extension byte each way are
// set once here for all cases.
TEST_F(Qtx50Board, AFreshReadingFollowsWhatWasDoneBeforeIt) {
    struct Case {
        const char* what;
        std::function<void()> stimulus;
        std::function<TReading()> reading;
        TReading before;
        TReading after;
    };
    model->SetLoad(1, 250);
    model->WireOutputsBack(true);
    ASSERT_EQ(kHwOk, driver->ConfigExtIo(1, 1, true));
    // "without waiting" passes false as the last argument, yet the fresh reading must still show
    // 0, not the 250 from before the switch. The last case needs a fresh read to fail with
    // kHwNoReply rather than return the stale 1500.
    const Case cases[] = {
        {"supply switched on", [&] { EXPECT_EQ(kHwOk, driver->SetSupply(1, true, true)); },
         [&] { return driver->TestSupplyCurrent(1, TSample::Fresh); }, Value(0), Value(250)},
        {"supply switched off without waiting", [&] { EXPECT_EQ(kHwOk, driver->SetSupply(1, false, false)); },
         [&] { return driver->TestSupplyCurrent(1, TSample::Fresh); }, Value(250), Value(0)},
        {"digital output", [&] { EXPECT_EQ(kHwOk, driver->SetDigital(5, 8, 8, 1, true)); },
         [&] { return driver->TestDigital(8, TSample::Fresh); }, Value(0), Value(1)},
        {"analog output", [&] { EXPECT_EQ(kHwOk, driver->SetAnalog(3, 1500, true)); },
         [&] { return driver->TestAnalog(3, TSample::Fresh); }, Value(0), Value(1500)},
        {"inputs changed during a wait", [&] { model->SetDigitalInputs(1u << 19); },
         [&] { return driver->TestDigital(20, TSample::Fresh); }, Value(0), Value(1)},
        {"extension output", [&] { EXPECT_EQ(kHwOk, driver->SetDigital(6, 1, 1, 1, true)); },
         [&] { return driver->TestDigital(21, TSample::Fresh); }, Value(0), Value(1)},
        {"extension output read on a main input", [&] { EXPECT_EQ(kHwOk, driver->SetDigital(6, 2, 2, 1, true)); },
         [&] { return driver->TestDigital(10, TSample::Fresh); }, Value(0), Value(1)},
        {"board stops answering", [&] { model->WithholdReadings(true); },
         [&] { return driver->TestAnalog(3, TSample::Fresh); }, Value(1500), TReading::Failed(kHwNoReply)},
    };
    // Each case reads once as a control, applies its stimulus, then reads again; the case name
    // tags any failure.
    for (const Case& c : cases) {
        EXPECT_EQ(c.before, c.reading()) << c.what << ", before";
        c.stimulus();
        EXPECT_EQ(c.after, c.reading()) << c.what;
    }
    EXPECT_EQ(0, model->Malformed());
}

// With acknowledgements withheld, both commands must end as kHwNoReply. The second shows the first
// failure leaves the driver able to send and wait again.
TEST_F(Qtx50Board, WithheldAcknowledgementFailsAfterOneTry) {
    model->WithholdAcks(true);
    // While quickWaits lives, each board wait is capped at 50 ms, so the two failures come
    // quickly.
    testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), 50);
    EXPECT_EQ(kHwNoReply, driver->ConfigExtIo(1, 0, true));
    EXPECT_EQ(kHwNoReply, driver->SetSupply(2, true, true));
}

TEST_F(Qtx50Board, AbortEndsTheWaitAsNoReply) {
    model->WithholdAcks(true);
    const uint32_t start = platform::TickCount();
    // The command runs on its own thread so this thread can call Abort while it waits.
    auto waiting = std::async(std::launch::async, [&] { return driver->SetSupply(1, true, true); });
    // Set again until the wait has begun: a set before it is cleared by it.
    while (waiting.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) driver->Abort(true);
    EXPECT_EQ(kHwNoReply, waiting.get());
    // TickCount values are unsigned, so the subtraction stays right across a counter wrap. Ending
    // sooner than kAckTimeoutMs shows the abort, not the timeout, ended the wait.
    EXPECT_LT(platform::TickCount() - start, TQtx50::kAckTimeoutMs) << "ended by the abort, not the time-out";
}

TEST_F(Qtx50Board, ExtensionBeyondThirtyTwoBytes) {
    // 253 data bytes plus 3 bytes of framing gives the 256-byte reply.
    constexpr int32_t kInputs = 253;   // the reply is 256 bytes long
    constexpr int32_t kOutputs = 251;  // the '\' packet is 255 bytes long
    qtxsim::Bytes inputs(kInputs, 0);
    // 0x80 sets only the top bit of the last extension byte, which is the highest extension input.
    inputs.back() = 0x80;
    model->SetExtensionInputs(inputs);
    // The board's extension reply comes before its acknowledgement.
    ASSERT_EQ(kHwOk, driver->ConfigExtIo(kInputs, kOutputs, true));
    // 251 output bytes plus 4 gives the 255-byte '\' packet.
    EXPECT_EQ(static_cast<size_t>(kOutputs + 4), model->LastConfig('\\').size());
    // This is the input past the board's own inputs plus 8 per extension byte, the one bit 7 of
    // the last byte maps to. The input just below it must read 0.
    const int32_t lastInput = TQtx50::kDigitalInputs + 8 * kInputs;
    EXPECT_EQ(TReading::Of(1), driver->TestDigital(lastInput, TSample::Recent));
    EXPECT_EQ(TReading::Of(0), driver->TestDigital(lastInput - 1, TSample::Recent));
    // Sets bit 8 of the last extension group, kGroups + 251, without waiting.
    EXPECT_EQ(kHwOk, driver->SetDigital(qtx50::kGroups + kOutputs, 8, 8, 1, false));
    EXPECT_EQ(0, model->Malformed());
}

TEST_F(Qtx50Board, StrayAcknowledgementDoesNotAnswerTheNextCommand) {
    model->WithholdAcks(true);
    // The model sends an acknowledgement that answers no command.
    board.SendPacket(qtxsim::Qtx50Model::StrayAck());
    // The driver counted the stray acknowledgement, but the next command must not take it as its
    // answer. With acks still withheld, that command fails.
    ASSERT_TRUE(testprocess::Eventually([&] { return driver->Count().acks.load() == 1; }, 2000));
    EXPECT_EQ(kHwNoReply, driver->SetSupply(1, true, true));
}

TEST_F(Qtx50Board, ResetClearsTheOutputsOnTheWire) {
    // 0xA5 on bits 1 to 8 of group 5 must show in the outputs packet before the reset, so the
    // later 0 is caused by the reset.
    ASSERT_EQ(kHwOk, driver->SetDigital(5, 1, 8, 0xA5, true));
    ASSERT_TRUE(OutputsShow(0xA5));
    ASSERT_EQ(kHwOk, driver->ResetBoard());
    EXPECT_TRUE(OutputsShow(0));
    EXPECT_EQ((qtxsim::Bytes{'U', 0, 0}), model->LastConfig('U'));
}

// Group 1's mask of 0xF must outlast the status change, and the callback must fire exactly once.
// Board detect, firmware and board voltage come from the same status report.
TEST_F(Qtx50Board, StatusChangeIsReportedWithoutAReset) {
    ASSERT_EQ(kHwOk, driver->SetDigital(1, 1, 4, 0xF, true));
    model->SetStatus({.status = 5, .detect = true, .firmware = 0x0203, .boardMv = 24100});
    ASSERT_TRUE(testprocess::Eventually([&] { return status.last.load() == 5; }, 3000));
    EXPECT_TRUE(driver->GetBoardDetect(0));
    EXPECT_EQ(0x0203, driver->GetFirmwareVersion(0));
    EXPECT_EQ(24100, driver->BoardVoltage());
    EXPECT_EQ(0xF, driver->Group(1).GetMask());
    EXPECT_EQ(1, status.count.load());
}

}  // namespace
}  // namespace calvex::test
