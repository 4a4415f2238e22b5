// Waits for acknowledgements, reports and received data, and their end by
// the process-wide "ABORT" event. All cases that set "ABORT" live in this
// one fixture so that they never run alongside each other.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ProbeDriver.h"
#include "platform/Clock.h"

namespace calvex::test {
namespace {

class WaitAndAbortTest : public ::testing::Test {
protected:
    // Sets "ABORT" through `by` every 20 ms until stopped: a wait clears the
    // event when it begins, so an abort that comes before it would be lost
    // on a loaded machine.
    void AbortLater(TQtxDriver& by) {
        aborter = std::thread([this, &by] {
            while (!stopAborting.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                by.Abort(true);
            }
        });
    }
    void StopAborting() {
        stopAborting.store(true);
        if (aborter.joinable()) aborter.join();
    }
    void TearDown() override {
        StopAborting();
        driver.Abort(false);
    }
    uint32_t Elapsed() const { return platform::TickCount() - start; }

    TProbeDriver driver;
    std::thread aborter;
    std::atomic<bool> stopAborting{false};
    uint32_t start = platform::TickCount();
};

const uint8_t kCommand[4] = {'c', 0, 42, 0};

TEST_F(WaitAndAbortTest, AcknowledgementBeforeTheWaitIsNotLost) {
    const int32_t seq = driver.QueueCommand(kCommand, sizeof kCommand, TResponse::Ack);
    std::vector<uint8_t> sent;
    ASSERT_EQ(driver.DequeuePacket(sent), 4);
    driver.AcknowledgeSequence(static_cast<uint8_t>(seq), true);
    EXPECT_EQ(driver.AwaitResponse(TResponse::Ack, 1000), TWaitOutcome::Answered);
    EXPECT_LT(Elapsed(), 900u);
}

TEST_F(WaitAndAbortTest, AcknowledgementOfAnotherSequenceDoesNotAnswer) {
    const int32_t seq = driver.QueueCommand(kCommand, sizeof kCommand, TResponse::Ack);
    driver.AcknowledgeSequence(static_cast<uint8_t>(seq + 2), true);
    EXPECT_EQ(driver.AwaitResponse(TResponse::Ack, 50), TWaitOutcome::TimedOut);
    EXPECT_EQ(driver.SequenceGapCount(), 1);
}

TEST_F(WaitAndAbortTest, SilentBoardGivesNoReplyAfterThreeSends) {
    EXPECT_EQ(driver.SendCommand(kCommand, sizeof kCommand, TResponse::Ack, true, 3, 40), kHwNoReply);
    EXPECT_GE(Elapsed(), 110u);
    EXPECT_EQ(driver.QueuedPackets(), 3u);
    std::vector<uint8_t> p;
    for (int i = 0; i < 3; ++i) {
        driver.DequeuePacket(p);
        EXPECT_EQ(p[1], i) << "each try goes out with its own sequence number";
    }
}

TEST_F(WaitAndAbortTest, NoWaitReturnsZeroOnceQueued) {
    EXPECT_EQ(driver.SendCommand(kCommand, sizeof kCommand, TResponse::Ack, false), kHwOk);
    EXPECT_EQ(driver.QueuedPackets(), 1u);
    EXPECT_LT(Elapsed(), 900u);
}

TEST_F(WaitAndAbortTest, AbortEndsACommandWaitPromptly) {
    AbortLater(driver);
    EXPECT_EQ(driver.SendCommand(kCommand, sizeof kCommand, TResponse::Ack, true), kHwAborted);
    EXPECT_LT(Elapsed(), 900u);
}

TEST_F(WaitAndAbortTest, AbortThroughAnotherDriverEndsTheWait) {
    TProbeDriver other;
    AbortLater(other);
    EXPECT_EQ(driver.SendCommand(kCommand, sizeof kCommand, TResponse::SwitchAck, true), kHwAborted);
    EXPECT_LT(Elapsed(), 900u);
    StopAborting();   // before `other` goes
}

TEST_F(WaitAndAbortTest, AbortSetBeforeAReadDoesNotEndIt) {
    driver.Abort(true);
    uint8_t buffer[8];
    int32_t n = 8;
    EXPECT_EQ(driver.UartRead(1, 100, buffer, &n, 0), kHwRxTimeout);
    EXPECT_GE(Elapsed(), 90u);
}

TEST_F(WaitAndAbortTest, AbortEndsASerialRead) {
    const uint8_t bytes[] = {'a', 'b'};
    driver.PutUartRx(1, bytes, 2);
    AbortLater(driver);
    uint8_t buffer[8];
    int32_t n = 8;
    EXPECT_EQ(driver.UartRead(1, 5000, buffer, &n, 0), kHwAborted);
    EXPECT_LT(Elapsed(), 2500u);
}

TEST_F(WaitAndAbortTest, AbortEndsACanReceive) {
    AbortLater(driver);
    TCanMessage m;
    EXPECT_EQ(driver.CanReceive(1, 5000, &m), kHwAborted);
    EXPECT_LT(Elapsed(), 2500u);
}

TEST_F(WaitAndAbortTest, ReportWaitEndsOnTheReport) {
    const uint32_t begun = driver.FramedCount();
    const uint8_t poll[] = {'i', 0, 0};
    const uint8_t sequence = driver.FramePacket(poll, sizeof poll)[1];
    std::thread decoder([this, sequence] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        driver.SignalReport(TResponse::InputReport, sequence);
    });
    EXPECT_EQ(driver.WaitReport(TResponse::InputReport, begun, 2000), TWaitOutcome::Answered);
    decoder.join();
    EXPECT_EQ(driver.WaitReport(TResponse::InputReport, driver.FramedCount(), 20), TWaitOutcome::TimedOut)
        << "a report from before the wait does not count";
}

// The board answers in order: a late report to a poll framed before the
// wait began answers that poll, however many packets were framed since
// (their numbers wrap past its own); a report to the last packet framed
// ends the wait.
TEST_F(WaitAndAbortTest, ALateReportAnswersItsOwnPollNotALaterOneNumberedAlike) {
    const uint8_t poll[] = {'i', 0, 0};
    driver.SignalReport(TResponse::InputReport, driver.FramePacket(poll, sizeof poll)[1]);
    const uint8_t beforeWait = driver.FramePacket(poll, sizeof poll)[1];
    const uint32_t begun = driver.FramedCount();
    uint8_t last = 0;
    for (int packet = 0; packet < 300; ++packet) last = driver.FramePacket(poll, sizeof poll)[1];
    driver.SignalReport(TResponse::InputReport, beforeWait);
    EXPECT_EQ(driver.WaitReport(TResponse::InputReport, begun, 20), TWaitOutcome::TimedOut)
        << "a report to a poll from before the wait was taken for a later one";
    driver.SignalReport(TResponse::InputReport, last);
    EXPECT_EQ(driver.WaitReport(TResponse::InputReport, begun, 20), TWaitOutcome::Answered);
}

}  // namespace
}  // namespace calvex::test
