// The numbers a script gives a peer that is not the board's packet field:
// the port of a script TCP channel, the crystal of an LPC2000 the
// boot-loader programmer talks to through the board's UART and the supply
// a PIC programmer names in its select packet. A number
// reaches its peer as written, or the statement is refused with "Invalid
// value" and nothing reaches the peer. The peers record what reached them:
// a listener counts its connections, the simulated devices keep the
// crystal lines and the select packet they received.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "../common/HexText.h"
#include "LoopbackListener.h"
#include "LpcIspModel.h"
#include "PicDeviceTable.h"
#include "PicTargetModel.h"
#include "Qtx80Model.h"
#include "RowName.h"
#include "ScriptFixture.h"
#include "SimBoard.h"
#include "SimBoardEntry.h"
#include "platform/Text.h"

namespace calvex::test {
namespace {

using qtxsim::Bytes;

constexpr char kRefusal[] = "Invalid value";
constexpr int kTcpPortSpan = 65536;

using Listener = testsupport::LoopbackListener;

enum class Peer { kTcp, kCrystal, kPicSupply };

// One statement and the number it is given: `text` holds #v where the
// number goes; `received` is what the peer must record, none when the
// statement is refused.
struct Row {
    const char* what;
    Peer peer;
    std::string keyword;  // as the statement line names it
    std::string written;
    std::optional<std::string> received;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.what; }

constexpr char kCrystalSetup[] =
    "MAP $RST ON DIGITAL OUT GROUP 1, BIT 1;\nMAP $BOOTSEL ON DIGITAL OUT GROUP 1, BIT 2;\n"
    "CONFIG_SERIAL [1] BAUDRATE = 38400, PARITY = NONE, TXMODE = MANUAL, RXMODE = MANUAL, "
    "RXTHRESHOLD = 1, RXTIMEOUT = 0, STXMODE = OFF, EOL = CRLF;\n";

class PeerNumbers : public ScriptFixture, public ::testing::WithParamInterface<Row> {
protected:
    PeerNumbers()
        : model(new qtxsim::Qtx80Model), pic(0, false), board(std::unique_ptr<qtxsim::SimModel>(model), true) {
        model->SetProgrammerModel([this](const Bytes& p) { return pic.OnPacket(p); });
    }
    void ConfigureBoard(TesterConfigEntry& entry) override { AttachSimBoard(entry, board, 1, ConnectionComPort); }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_GT(listener.Port(), 0);
        lpc = std::make_shared<qtxsim::LpcIspModel>(196353, std::vector<uint32_t>(8, 0x1000), [this](const Bytes& out) {
            board.SendPacket(qtxsim::Qtx80Model::UartPacket(out));
        });
        model->SetUartDevice([device = lpc](const Bytes& data) { device->OnUartData(data); });
        model->SetOutputObserver([device = lpc](uint8_t group, uint16_t word) {
            if (group == 1) device->OnPins(word & 1, word & 2);
        });
    }
    void TearDown() override {
        ScriptFixture::TearDown();
        model->SetUartDevice(nullptr);
        model->SetOutputObserver(nullptr);
        lpc.reset();
    }

    // The row's number written where the peer takes it; the TCP rows give
    // the listener's port or a number that differs from it by 2^16.
    std::string Script(const Row& row) {
        if (row.peer == Peer::kTcp)
            return "VAR #v = " + Port(row.written) + ";\nCONFIG_TCP [1] HOST = \"127.0.0.1\", PORT = #v, EOL = NONE;\n";
        if (row.peer == Peer::kPicSupply) return PicScript(row.written);
        // The crystal is a literal of the statement.
        const std::string file = Write("fw.hex", ":0400000001020304F2\n:00000001FF\n");
        return std::string(kCrystalSetup) +
               "CONFIG_PROGRAMMER [0] \"LPC2131\", SERIAL = 1, RESET = $RST, BOOT = $BOOTSEL, XTAL = " + row.written +
               ";\nPROGRAM [0] = \"" + file + "\";\n";
    }
    // The supply goes with a Vpp-first PIC12F675, the device answering with
    // its own id so that PROGRAM runs through.
    std::string PicScript(const std::string& supply) {
        const TPicDeviceRow* device = TPicDeviceTable().Find("PIC12F675");
        if (device == nullptr) return {};
        pic.SetIdWord(static_cast<uint16_t>(device->deviceId << device->revisionBits));
        std::vector<uint8_t> words(64);
        for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint8_t>(i % 2 ? 0x30 : i);
        const std::string file = Write("fw.hex", HexRecords(0, words) + HexEnd());
        return "CONFIG_PROGRAMMER [1] \"PIC12F675\", MODE = VPP_FIRST, SUPPLY = " + supply + ";\nPROGRAM [1] = \"" +
               file + "\";\n";
    }
    std::string Port(const std::string& written) const {
        const int port = listener.Port();
        if (written == "port") return std::to_string(port);
        if (written == "port + 2^16") return std::to_string(port + kTcpPortSpan);
        if (written == "port - 2^16") return std::to_string(port - kTcpPortSpan);
        return written;
    }
    // What reached the peer: one line per connection, the crystal lines, or
    // the supply byte of the select packet.
    std::vector<std::string> Received(const Row& row) {
        if (row.peer == Peer::kCrystal) return lpc->Crystals();
        if (row.peer == Peer::kPicSupply) {
            if (pic.Commands().empty()) return {};
            return {std::to_string(pic.LastSelect().at(kSelectSupplyByte))};
        }
        return std::vector<std::string>(static_cast<size_t>(listener.Accepted()), "connected");
    }
    std::vector<std::string> Expected(const Row& row) const {
        if (!row.received) return {};
        return {row.peer == Peer::kTcp ? "connected" : *row.received};
    }

    static constexpr size_t kSelectSupplyByte = 11;

    qtxsim::Qtx80Model* model;   // owned by the board
    qtxsim::PicTargetModel pic;  // outlives the board's thread
    qtxsim::SimBoard board;
    std::shared_ptr<qtxsim::LpcIspModel> lpc;
    Listener listener;
};

TEST_P(PeerNumbers, ReachThePeerAsWrittenOrAreRefused) {
    const Row& row = GetParam();
    const int result = Run(Script(row));
    const std::string texts = ::testing::PrintToString(recorder.Texts());
    EXPECT_EQ(Received(row), Expected(row)) << texts;
    std::vector<std::string> lines;
    for (const std::string& line : StatementLines())
        if (line.find(row.keyword) != std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << texts;
    if (row.received) {
        EXPECT_EQ(result, 0) << texts;
        EXPECT_THAT(lines[0], ::testing::EndsWith("Success = 1"));
        EXPECT_TRUE(LinesWith(kRefusal).empty()) << texts;
        return;
    }
    EXPECT_NE(result, 0);
    EXPECT_THAT(lines[0], ::testing::EndsWith("Success = 0"));
    EXPECT_EQ(LinesWith(kRefusal).size(), 1u) << texts;
    EXPECT_EQ(lpc->Resets(), 0);
    EXPECT_TRUE(pic.Commands().empty());
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerNumbers,
                         ::testing::Values(
                             // The port: 1..65535; the control is the listener's own.
                             Row{"tcp port as written", Peer::kTcp, "CONFIG_TCP [1]", "port", "connected"},
                             Row{"tcp port plus 2^16", Peer::kTcp, "CONFIG_TCP [1]", "port + 2^16", std::nullopt},
                             Row{"tcp port minus 2^16", Peer::kTcp, "CONFIG_TCP [1]", "port - 2^16", std::nullopt},
                             Row{"tcp port 0", Peer::kTcp, "CONFIG_TCP [1]", "0", std::nullopt},
                             Row{"tcp port 65536", Peer::kTcp, "CONFIG_TCP [1]", "65536", std::nullopt},
                             Row{"tcp port -1", Peer::kTcp, "CONFIG_TCP [1]", "-1", std::nullopt},
                             Row{"tcp port 2^31", Peer::kTcp, "CONFIG_TCP [1]", "2147483648", std::nullopt},
                             // The crystal in kHz, 1..50000; a number above 900000 is taken as Hz.
                             Row{"crystal 12000", Peer::kCrystal, "CONFIG_PROGRAMMER[0]", "12000", "12000"},
                             Row{"crystal 1", Peer::kCrystal, "CONFIG_PROGRAMMER[0]", "1", "1"},
                             Row{"crystal 50000", Peer::kCrystal, "CONFIG_PROGRAMMER[0]", "50000", "50000"},
                             Row{"crystal 12000000 Hz", Peer::kCrystal, "CONFIG_PROGRAMMER[0]", "12000000", "12000"},
                             Row{"crystal 50001", Peer::kCrystal, "CONFIG_PROGRAMMER[0]", "50001", std::nullopt},
                             Row{"crystal 0", Peer::kCrystal, "CONFIG_PROGRAMMER[0]", "0", std::nullopt},
                             Row{"crystal 900000", Peer::kCrystal, "CONFIG_PROGRAMMER[0]", "900000", std::nullopt},
                             Row{"crystal 2^31", Peer::kCrystal, "CONFIG_PROGRAMMER[0]", "2147483648", std::nullopt},
                             // A PIC programmer's supply: one of the board's two, or refused.
                             Row{"pic supply 1", Peer::kPicSupply, "CONFIG_PROGRAMMER[1]", "1", "1"},
                             Row{"pic supply 2", Peer::kPicSupply, "CONFIG_PROGRAMMER[1]", "2", "2"},
                             Row{"pic supply 4", Peer::kPicSupply, "CONFIG_PROGRAMMER[1]", "4", std::nullopt},
                             Row{"pic supply 257", Peer::kPicSupply, "CONFIG_PROGRAMMER[1]", "257", std::nullopt}),
                         testsupport::RowName<Row>);

}  // namespace
}  // namespace calvex::test
