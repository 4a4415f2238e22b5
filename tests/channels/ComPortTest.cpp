/*
 * Tests TComPort against a pseudo-terminal that each fixture test maps to COM7 through the [Ports]
 * section it writes with SettingsFolder, plus one test against a device path that does not exist.
 * The tests cover line transfer in both directions, one owner per port, an abort that comes before
 * Open, Close after the device has gone, and the time spent retrying a port that cannot be opened.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Peers.h"
#include "RingChannel.h"
#include "SettingsFolder.h"
#include "channels/ChannelResults.h"
#include "channels/ComPort.h"
#include "channels/EolMode.h"

namespace calvex::test {
namespace {

class ComOverPty : public ::testing::Test {
protected:
    // SetUp runs before each test, so each test gets a fresh pseudo-terminal under COM7, and the 7
    // passed to Open must match this key.
    void SetUp() override { settings.WriteMachine("[Ports]\nCOM7=" + pty.DevicePath() + "\n"); }

    SettingsFolder settings;
    Pty pty;
};

TEST_F(ComOverPty, LinesTravelBothWays) {
    TComPort com;
    ASSERT_EQ(channel::kOk, com.Open(7, 115200, 8, kParityNone, 1, kEolCrLf));
    EXPECT_EQ(pty.DevicePath(), com.DevicePath());
    const uint8_t request[] = {'*', 'I', 'D', 'N', '?'};
    ASSERT_EQ(channel::kOk, com.Send(request, 5));
    // kEolCrLf appends CR LF to the five request bytes, so the test waits for 5 + 2 = 7 bytes
    // within 2000 ms.
    EXPECT_EQ("*IDN?\r\n", pty.Read(7, 2000));
    pty.Write("\r\nDEVICE 1\r\n");
    // The read must yield "DEVICE 1" with no line end, so the empty line formed by the leading CR
    // LF gives no result of its own.
    const ReadOutcome line = ReadFrom(com, 2000, 64, 0);
    EXPECT_EQ(channel::kOk, line.result);
    EXPECT_EQ("DEVICE 1", std::string(line.bytes.begin(), line.bytes.end()));
}

TEST_F(ComOverPty, APortIsOpenedOnlyOnce) {
    TComPort first;
    ASSERT_EQ(channel::kOk, first.Open(7, 9600, 8, kParityEven, 2, kEolCr));
    TComPort second;
    // The second Open fails while the first object still holds the port, even though it asks for
    // different line settings.
    EXPECT_EQ(channel::kComOpenFailed, second.Open(7, 9600, 8, kParityNone, 1, kEolCr));
}

TEST_F(ComOverPty, AnAbortDuringTheOpenEndsIt) {
    TComPort com;
    // The abort is set before Open runs, and Open must still report kAborted.
    com.Abort();
    EXPECT_EQ(channel::kAborted, com.Open(7, 9600, 8, kParityNone, 1, kEolCr));
}

TEST_F(ComOverPty, CloseJoinsTheReceiverOfAVanishedDevice) {
    TComPort com;
    ASSERT_EQ(channel::kOk, com.Open(7, 9600, 8, kParityNone, 1, kEolCr));
    pty.Hangup();
    // After the hangup, a read with a zero time-out gets kTimeout, and the test passes only if
    // Close then returns.
    EXPECT_EQ(channel::kTimeout, ReadFrom(com, 0, 64, 0).result);
    com.Close();
}

TEST(ComPort, AMissingPortIsTriedTenTimes) {
    SettingsFolder settings;
    settings.WriteMachine("[Ports]\nCOM9=/dev/ordwin-no-such-port\n");
    TComPort com;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(channel::kComOpenFailed, com.Open(9, 9600, 8, kParityNone, 1, kEolNone));
    // The elapsed time is checked only as a lower bound: attempts times pause.
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(TComPort::kOpenAttempts * TComPort::kAttemptPauseMs));
}

}  // namespace
}  // namespace calvex::test
