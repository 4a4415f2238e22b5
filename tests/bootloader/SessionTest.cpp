// Sessions against the simulated target over a pseudo-terminal (a COM
// name mapped to it), loopback TCP and an FTDI converter stand-in.
#include <gtest/gtest.h>

#include <chrono>

#include "BootTarget.h"
#include "BootTestSupport.h"
#include "SimBoard.h"
#include "bootloader/Bootloader.h"
#include "link/TransportFactory.h"

using boottest::Bytes;
using qtxsim::BootTarget;
using qtxsim::SimBoard;

namespace {

// The session must set the pseudo-terminal to this rate, which the first test reads back through
// PtyBaud.
constexpr int kBaud = 76800;
// This is the reply time-out given to every open. The silent-target test expects at least two of
// these to pass before it gives up, one for each send.
constexpr int kTimeoutMs = 200;
using Clock = std::chrono::steady_clock;

// Returns a copy of `setup` with the target already in boot mode and answering at `address`. The
// default of -1 matches what OpenCom passes when no address is given.
qtxsim::BootTargetSetup InBootMode(qtxsim::BootTargetSetup setup, int address = -1) {
    setup.inBootMode = true;
    setup.address = address;
    return setup;
}

// A simulated target; `target` stays valid while the board lives.
struct SimTarget {
    // The board takes ownership of the new BootTarget as its SimModel, and `model` and `target`
    // stay as non-owning views of it. Members initialise in declaration order, so `model` must
    // stay declared before `target` and `board`.
    explicit SimTarget(qtxsim::BootTargetSetup setup)
        : model(new BootTarget(setup)),
          target(*model),
          board(std::unique_ptr<qtxsim::SimModel>(model), true, qtxsim::kBootFrameLimit) {}
    // This pointer does not own the target; `board` does, and it is only valid while `board`
    // lives.
    BootTarget* model;
    BootTarget& target;
    SimBoard board;
};

class OverPty : public testing::Test {
protected:
    // Maps "COM7" to the board's pseudo-terminal before opening, so that bootOpenEx resolves the
    // COM name to it. The handle is kept in the fixture so the destructor closes it even when an
    // ASSERT returns early.
    int32_t OpenCom(SimTarget& sim, int address = -1, int timeoutMs = kTimeoutMs) {
        ports.MapCom("COM7", sim.board.OpenPty());
        return handle = bootOpenEx(24, "COM7", kBaud, timeoutMs, address);
    }
    // This runs with `handle` still 0 when no open happened or a test already closed and zeroed
    // it. The Handles tests expect bootClose(0) to do nothing.
    ~OverPty() override { bootClose(handle); }

    boottest::PortSettings ports;
    int32_t handle = 0;
};

// Whole milliseconds elapsed since `start`, truncated by duration_cast.
int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// This is the full happy path: open, enter boot mode (four enter sequences reach the target), read
// the id and board info, erase, program one block at 0x400 and reset. The first 0x800 bytes of
// flash must then equal `image`. After successful calls, the last error reads "unknown error code:
// 0".
TEST_F(OverPty, EntersBootModeAndProgramsAPage) {
    SimTarget sim(qtxsim::Pic24HJ256GP610ATarget());
    ASSERT_GT(OpenCom(sim), 0);
    EXPECT_EQ(sim.board.PtyBaud(), kBaud);
    ASSERT_EQ(bootEnterBootMode(handle), 1);
    EXPECT_EQ(sim.target.EnterBootSequences().size(), 4u);
    EXPECT_EQ(bootGetDeviceId(handle), 0x00FF);
    int32_t type = 0, revision = 0;
    EXPECT_EQ(bootGetBoardInfo(handle, &type, &revision), 1);
    EXPECT_EQ(type, 9);
    EXPECT_EQ(revision, 3);
    EXPECT_STREQ(bootGetLastError(handle), "unknown error code: 0");

    EXPECT_GT(bootEraseFlash(handle, 4096, 0), 0);
    Bytes image(0x800, 0xFF);
    // Only 0x400..0x4FF gets a pattern, and the rest stays erased at 0xFF. Every fourth byte (i %
    // 4 == 3) is zero, and the others are the low byte of i * 7; for example, i = 0x401 gives
    // 0x1C07, which stores 0x07.
    for (size_t i = 0x400; i < 0x500; ++i) image[i] = (i % 4 == 3) ? 0x00 : static_cast<uint8_t>(i * 7);
    EXPECT_EQ(bootProgramFlashBlock(handle, 0x400, image.data(), 1), 2);
    EXPECT_EQ(bootResetTarget(handle), 2);
    EXPECT_FALSE(sim.target.InBootMode());
    const Bytes flash = sim.target.Flash();
    EXPECT_EQ(Bytes(flash.begin(), flash.begin() + 0x800), image);
}

// A silent target gets one send plus one resend, and each waits the full time-out, so the call
// takes at least 400 ms. It then reports ERROR_RETRY_LIMIT.
TEST_F(OverPty, SilentTargetIsAskedTwiceThenRetryLimit) {
    SimTarget sim(InBootMode(qtxsim::Pic24HJ256GP610ATarget()));
    sim.board.SetSilent(true);
    ASSERT_GT(OpenCom(sim), 0);
    const auto start = Clock::now();
    EXPECT_EQ(bootIsInBootMode(handle), 0);
    EXPECT_GE(MsSince(start), 2 * kTimeoutMs);
    // Waiting up to 1000 ms first keeps the exact count of two from racing the second packet's
    // arrival.
    EXPECT_TRUE(sim.board.WaitForPackets(2, 1000));
    EXPECT_EQ(sim.board.ReceivedCount(), 2u);
    EXPECT_STREQ(bootGetLastError(handle), "ERROR_RETRY_LIMIT");
}

// Each case builds a fresh target at address 0x21, injects one fault and still expects
// bootIsInBootMode to succeed. `sends` counts the commands the target received. A value of 2 means
// the fault forced one resend, and 1 means the first reply was still recovered without asking
// again.
TEST_F(OverPty, ReplyFaultsTheExchangeRidesOut) {
    const struct {
        const char* what;
        std::function<void(SimTarget&)> fault;
        size_t sends;
    } cases[] = {
        {"bad checksum once", [](SimTarget& s) { s.board.CorruptReplies(1); }, 2},
        {"frame broken off, then whole",
         [](SimTarget& s) {
             // Stray bytes come ahead of the real reply. Only one send is expected, so the reader
             // must skip them and still find the whole frame that follows.
             s.board.GarbageBeforeNextReply({0x0F, 0x0F, 0x00, 0x02});
         },
         1},
        {"reply later than the time-out", [](SimTarget& s) { s.board.DelayReplies(1, kTimeoutMs + 100); }, 2},
        // One write a byte, without pauses: how long a busy machine lets the
        // simulator sleep must not decide whether the reply is in time.
        {"reply split into single bytes", [](SimTarget& s) { s.board.SplitReplies(1, 1, 0); }, 1},
        {"reply from another address", [](SimTarget& s) { s.target.ReplyFromAddress(0x22, 1); }, 2},
    };
    // The handle is closed and zeroed at the end of each pass, so the next pass opens anew and the
    // fixture destructor then only closes 0.
    for (const auto& c : cases) {
        SimTarget sim(InBootMode(qtxsim::Pic24HJ256GP610ATarget(), 0x21));
        ASSERT_GT(OpenCom(sim, 0x21), 0);
        c.fault(sim);
        EXPECT_EQ(bootIsInBootMode(handle), 1) << c.what;
        EXPECT_EQ(sim.target.Commands().size(), c.sends) << c.what;
        bootClose(handle);
        handle = 0;
    }
}

// Noise streams for 3000 ms from a target that never answers. The call must still end in under 2 ×
// 200 + 1000 = 1400 ms, so incoming bytes must not keep extending the wait.
TEST_F(OverPty, EndlessNoiseEndsAsATimeOut) {
    SimTarget sim(InBootMode(qtxsim::Pic24HJ256GP610ATarget()));
    sim.board.SetSilent(true);
    ASSERT_GT(OpenCom(sim), 0);
    sim.board.StreamNoise(3000);
    const auto start = Clock::now();
    EXPECT_EQ(bootGetDeviceId(handle), -1);
    EXPECT_LT(MsSince(start), 2 * kTimeoutMs + 1000);
    EXPECT_STREQ(bootGetLastError(handle), "ERROR_RETRY_LIMIT");
}

// Only the exact text "COM3" is looked up in the port map. Any other spelling falls through to the
// host-name path.
TEST_F(OverPty, ComNamesAreCaseSensitive) {
    SimTarget sim(InBootMode(qtxsim::Pic24HJ256GP610ATarget()));
    ports.MapCom("COM3", sim.board.OpenPty());
    // "com3" is taken as a host name, which does not resolve.
    EXPECT_EQ(bootOpen(24, "com3", kBaud, kTimeoutMs), -1);
    handle = bootOpen(24, "COM3", kBaud, kTimeoutMs);
    EXPECT_GT(handle, 0);
}

// Over TCP, the family 18 target programs normally. When it falls silent, it is sent exactly one
// packet and the error is ERROR_GEN_READWRITE rather than the serial path's ERROR_RETRY_LIMIT.
TEST(OverTcp, ProgramsAndTimesOutWithoutRetry) {
    SimTarget sim(qtxsim::Pic18F4520Target());
    const int port = sim.board.ListenTcp();
    ASSERT_GT(port, 0);
    const int32_t handle = bootOpen(18, "127.0.0.1", port, kTimeoutMs);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(bootEnterBootMode(handle), 1);
    EXPECT_EQ(bootGetDeviceId(handle), 0x080);
    // The buffer holds 0x100 bytes, but one flash block covers only 64 of them. So flash
    // 0x40..0x7F becomes 0x3C, and 0x80 stays erased at 0xFF.
    Bytes image(0x100, 0x3C);
    EXPECT_EQ(bootEraseFlash(handle, 0x100, 0), 2);
    EXPECT_EQ(bootProgramFlashBlock(handle, 0x40, image.data(), 1), 2);
    // The block written at address 255 carries only the buffer's last byte, 0xFF, which must land
    // in the target's last EEPROM cell.
    Bytes eeprom(256, 0x00);
    eeprom[255] = 0xFF;
    EXPECT_EQ(bootProgramEepromBlock(handle, 255, eeprom.data(), 1), 2);
    EXPECT_EQ(sim.target.Eeprom()[255], 0xFF);
    const Bytes flash = sim.target.Flash();
    EXPECT_EQ(Bytes(flash.begin() + 0x40, flash.begin() + 0x80), Bytes(64, 0x3C));
    EXPECT_EQ(flash[0x80], 0xFF);

    sim.board.SetSilent(true);
    // Packets already received are counted first, so only the sends of the silent call are
    // measured.
    const size_t before = sim.board.ReceivedCount();
    EXPECT_EQ(bootGetDeviceId(handle), -1);
    EXPECT_STREQ(bootGetLastError(handle), "ERROR_GEN_READWRITE");
    EXPECT_TRUE(sim.board.WaitForPackets(before + 1, 1000));
    EXPECT_EQ(sim.board.ReceivedCount(), before + 1);
    bootClose(handle);
}

// After the peer closes, each of three calls in a row must return -1, and the test process must
// survive writing to the closed socket.
TEST(OverTcp, ClosedPeerIsAnErrorNotASignal) {
    SimTarget sim(InBootMode(qtxsim::Pic24HJ256GP610ATarget()));
    const int port = sim.board.ListenTcp();
    const int32_t handle = bootOpen(24, "127.0.0.1", port, kTimeoutMs);
    ASSERT_GT(handle, 0);
    // The board must have accepted the connection before CloseConnections runs; otherwise, there
    // would be nothing to close.
    ASSERT_TRUE(sim.board.WaitForTcpConnections(1, 1000));
    sim.board.CloseConnections();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bootResetTarget(handle), -1);
    bootClose(handle);
}

// The port was bound and then released, so the connect is refused and bootOpen reports -1 instead
// of a handle.
TEST(OverTcp, RefusedConnectionFailsTheOpen) {
    SimTarget sim(InBootMode(qtxsim::Pic24HJ256GP610ATarget()));
    const int port = sim.board.ListenTcp();
    sim.board.StopListening();
    EXPECT_EQ(bootOpen(24, "127.0.0.1", port, kTimeoutMs), -1);
}

// The converter is reached by its serial number through the transport
// factory; here it is the simulator's pseudo-terminal.
TEST(OverFtdi, SerialNumberIsTheWholePortText) {
    // The openUsb seam is replaced by one that records the serial number and baud rate it was
    // asked for and opens the pseudo-terminal instead.
    SimTarget sim(InBootMode(qtxsim::Pic24HJ256GP610ATarget()));
    const std::string pty = sim.board.OpenPty();
    std::string asked;
    int askedBaud = 0;
    calvex::Transports().openUsb = [&](const std::string& serial, int baud) {
        asked = serial;
        askedBaud = baud;
        calvex::OpenError error;
        return calvex::OpenSerialTransport(pty, baud, error);
    };
    const int32_t handle = bootOpen(24, "VEL01234", 64000, kTimeoutMs);
    // The default factory is restored before any ASSERT can return, so a failure here cannot leave
    // the seam in place for later tests.
    calvex::Transports() = calvex::TransportFactory::Default();
    ASSERT_GT(handle, 0);
    EXPECT_EQ(asked, "VEL01234");
    EXPECT_EQ(askedBaud, 64000);
    EXPECT_EQ(bootIsInBootMode(handle), 1);
    bootClose(handle);
}

TEST(Handles, ZeroClosedAndUnknownDoNothing) {
    boottest::AnsweringTarget target;
    target.SetAnswer([](const Bytes& c) { return boottest::ReplyOfCount(c[0], 6); });
    const int32_t handle = target.Open(24);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(bootGetDeviceId(handle), 0);  // a 6-byte reply of zeros
    bootClose(handle);
    bootClose(handle);  // harmless
    target.Clear();
    for (int32_t h : {0, handle, 987654, -1}) {
        EXPECT_EQ(bootGetDeviceId(h), 0);
        EXPECT_EQ(bootIsInBootMode(h), 0);
        EXPECT_EQ(bootEnterBootMode(h), 0);
        EXPECT_STREQ(bootGetLastError(h), "");
        bootClose(h);
    }
    EXPECT_TRUE(target.Writes().empty());
}

// Families 17 and 0, an empty port and a null port are all refused before any transport opens, so
// Opens() stays 0. Families 25 and 33 are accepted and get distinct handles.
TEST(Handles, OpenRefusesUnknownFamiliesAndEmptyPortsUntouched) {
    boottest::AnsweringTarget target;
    EXPECT_EQ(bootOpen(17, "target", 1, 100), -1);
    EXPECT_EQ(bootOpen(0, "target", 1, 100), -1);
    EXPECT_EQ(bootOpen(24, "", 1, 100), -1);
    EXPECT_EQ(bootOpen(24, nullptr, 1, 100), -1);
    EXPECT_EQ(target.Opens(), 0);
    const int32_t a = target.Open(25), b = target.Open(33);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_NE(a, b);
    bootClose(a);
    bootClose(b);
}

}  // namespace
