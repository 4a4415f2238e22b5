// Board detection for board-type code 0, against the simulated board on a
// pseudo-terminal.
#include <gtest/gtest.h>

#include "SimBoard.h"
#include "host/BoardProbe.h"
#include "host/TesterHardware.h"
#include "platform/Text.h"

namespace calvex::test {
namespace {

using qtxsim::Bytes;

// Drops every hardware notice so that `TTesterHardware` can be built without a host.
class NullListener : public IHardwareListener {
public:
    void ReportStatus(int32_t, int32_t, int32_t, int32_t, const std::u16string&, int32_t, int32_t) override {}
    void ReportProgress(const std::u16string&, int32_t) override {}
    void ReportFirmwareNotice(const std::vector<std::u16string>&) override {}
    void WriteLogLine(const std::u16string&, int32_t, int32_t, uint32_t) override {}
    void OnSupplyOverload(int32_t, int32_t) override {}
    void OnUsbVoltageLow(int32_t) override {}
    void OnCoverOpened() override {}
    void OnBoardPlaced(bool) override {}
    void OnBoardInterrupted(const std::u16string&) override {}
    std::u16string GetHexFileOfSlot(int32_t) override { return {}; }
    bool IsBusy() const override { return false; }
};

// A board that answers the probe packet {0xFF} with `reply`.
class ProbedBoard : public ::testing::Test {
protected:
    // Replies with `reply` only to the probe packet {0xFF} and stays quiet on any other packet.
    // The PTY path is written into entry 0 as a COM-port address.
    void Serve(Bytes reply) {
        board = std::make_unique<qtxsim::SimBoard>(
            std::make_unique<qtxsim::FunctionModel>([reply](const Bytes& packet) {
                return packet == Bytes{0xFF} ? std::vector<Bytes>{reply} : std::vector<Bytes>{};
            }),
            false);
        const std::string path = board->OpenPty();
        ASSERT_FALSE(path.empty());
        configuration[0].connectionKind = ConnectionComPort;
        platform::CopyTerminated(configuration[0].address, 100, platform::ToUtf16(path));
    }

    std::unique_ptr<qtxsim::SimBoard> board;
    TesterConfigEntry configuration[2] = {};
};

// Entry 0 starts with board type 0, so building the hardware probes the board. The second reply
// byte, 5, is written back as the board type and a driver is made. The probe is the first packet
// received, sent at 76800 baud.
TEST_F(ProbedBoard, AnsweredCodeIsWrittenIntoTheFirstEntry) {
    Serve({0xFF, 5, 0x33});
    NullListener listener;
    TTesterHardware hardware(listener, configuration, false);
    EXPECT_EQ(5, configuration[0].boardType);
    EXPECT_TRUE(hardware.HasDriver());
    EXPECT_EQ(qtxsim::Bytes{0xFF}, board->Received().at(0).bytes);
    EXPECT_EQ(76800, board->PtyBaud());
}

TEST_F(ProbedBoard, RepliesOfAnotherShapeAreIgnored) {
    // Too short, too long and a wrong lead byte all leave the code 0. Of the shapes tested, only
    // three bytes led by 0xFF are taken.
    for (const Bytes& reply : {Bytes{0xFF, 5}, Bytes{0xFF, 5, 1, 2}, Bytes{0xFE, 5, 1}}) {
        Serve(reply);
        EXPECT_EQ(0, ProbeBoardType(configuration[0], 200));
    }
}

// A reply that would be valid is configured, so the 0 here comes from the silence alone.
TEST_F(ProbedBoard, SilentBoardLeavesTheCodeZero) {
    Serve({0xFF, 7, 0});
    board->SetSilent(true);
    EXPECT_EQ(0, ProbeBoardType(configuration[0], 200));
}

// For these connection kinds nothing is probed and the code stays 0.
TEST(BoardProbe, KindsWithoutALinkProbeNothing) {
    TesterConfigEntry entry{};
    for (int32_t kind : {0, 1, 5, -1}) {
        entry.connectionKind = kind;
        EXPECT_EQ(0, ProbeBoardType(entry, 5000)) << kind;
    }
}

}  // namespace
}  // namespace calvex::test
