// Scripts run through the exports with the real interpreter against the
// simulated QTX80E (over loopback TCP, board type 5) and QTX80U (over a
// pseudo-terminal, board type 7): the USB statements' lines, the verdicts
// and the ports' states on the board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Qtx80Fixture.h"
#include "Qtx80eModel.h"
#include "Qtx80uModel.h"
#include "ScriptFixture.h"
#include "link/TransportFactory.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;

constexpr char kPassed[] = "\n***    PASSED    ***\n";
constexpr char kFailed[] = "\n***    FAILED    ***\n";

enum class Member { Qtx80e, Qtx80u };

std::unique_ptr<qtxsim::Qtx80Model> MakeModel(Member member) {
    if (member == Member::Qtx80e) return std::make_unique<qtxsim::Qtx80eModel>();
    return std::make_unique<qtxsim::Qtx80uModel>();
}

struct UsbCase {
    const char* name;
    const char* script;
    bool commandsIgnored;
    int result;
    std::vector<std::string> lines;
    int port1, port2;         // the board's ports afterwards (-1 never switched)
    size_t switches;          // 'm' 8 packets on the wire
    const char* explanation;  // a line the run must log, or ""
};

void PrintTo(const UsbCase& c, std::ostream* out) { *out << c.name; }

// The engine opened on the member's board, its idle cycle running.
class MemberScript : public ScriptFixture {
protected:
    explicit MemberScript(Member member)
        : member_(member), model(MakeModel(member).release()), board(std::unique_ptr<qtxsim::SimModel>(model), true) {
        board.SetObserver([this](const qtxsim::ReceivedPacket& p) { wire.Add(p.bytes); });
    }

    void ConfigureBoard(TesterConfigEntry& entry) override {
        if (member_ == Member::Qtx80e) {
            const int port = board.ListenTcp();
            ASSERT_GT(port, 0);
            entry.boardType = 5;
            platform::CopyTerminated(entry.address, 100, u"127.0.0.1");
            Transports().openTcp = [port](const std::string& host, int, int abortFd, OpenError& error) {
                return OpenTcpTransport(host, port, 2000, error, abortFd);
            };
        } else {
            const std::string pty = board.OpenPty();
            ASSERT_FALSE(pty.empty());
            entry.boardType = 7;
            entry.connectionKind = ConnectionComPort;
            platform::CopyTerminated(entry.address, 100, platform::ToUtf16(pty));
        }
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(wire.WaitFor(0, Letter('i')));
    }

    const Member member_;
    Wire wire;                  // outlives the board's thread, which feeds it
    qtxsim::Qtx80Model* model;  // owned by the board
    qtxsim::SimBoard board;
    testsupport::ScopedSeam<TransportFactory> transports_{Transports(), TransportFactory::Default()};
    // Nothing answers the silent cases' commands: no need to wait a second.
    testsupport::ScopedSeam<uint32_t> quickWaits_{BoardWaitCapMs(), kQuickWaitMs};
};

class Qtx80euScript : public MemberScript, public ::testing::WithParamInterface<std::tuple<Member, UsbCase>> {
protected:
    Qtx80euScript() : MemberScript(std::get<0>(GetParam())) {}
};

TEST_P(Qtx80euScript, UsbStatementsLogJudgeAndSwitchTheBoardsPorts) {
    const UsbCase& c = std::get<1>(GetParam());
    model->SetIgnoreCommands(c.commandsIgnored);
    const size_t from = wire.Count();
    EXPECT_EQ(c.result, Run(c.script));
    EXPECT_THAT(StatementLines(), ElementsAreArray(c.lines));
    EXPECT_THAT(recorder.Texts(3), Contains(c.result == 0 ? kPassed : kFailed));
    if (*c.explanation) {
        EXPECT_THAT(recorder.Texts(), Contains(c.explanation));
    }
    EXPECT_EQ(model->UsbState(1), c.port1);
    EXPECT_EQ(model->UsbState(2), c.port2);
    EXPECT_EQ(wire.Since(from, Letter('m', 8)).size(), c.switches);
    EXPECT_EQ(model->Malformed(), 0);
}

const UsbCase kUsbCases[] = {
    {"BothPorts",
     "SET_USB [1] = 1;\nSET_USB [2] = 0;\nSET_USB [2] = 7;",
     false,
     0,
     {"(  1) SET_USB[1] = 1\tSuccess = 1", "(  2) SET_USB[2] = 0\tSuccess = 1", "(  3) SET_USB[2] = 7\tSuccess = 1"},
     1,
     1,
     3,
     ""},
    // A port the board does not have: refused before anything is sent.
    {"PortThreeRefused",
     "SET_USB [3] = 1;\nSET_USB [1] = 1;",
     false,
     1,
     {"(  1) SET_USB[3] = 1\tSuccess = 0"},
     -1,
     -1,
     0,
     "Invalid channel or input/output port"},
    // Never acknowledged: three tries, then the script stops.
    {"Unacknowledged",
     "SET_USB [2] = 1;\nLOG \"never\";",
     true,
     1,
     {"(  1) SET_USB[2] = 1\tSuccess = 0"},
     -1,
     1,
     3,
     "A timeout occured while waiting on the tester hardware"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, Qtx80euScript,
                         ::testing::Combine(::testing::Values(Member::Qtx80e, Member::Qtx80u),
                                            ::testing::ValuesIn(kUsbCases)),
                         [](const ::testing::TestParamInfo<std::tuple<Member, UsbCase>>& info) {
                             return std::string(std::get<0>(info.param) == Member::Qtx80e ? "Qtx80e" : "Qtx80u") +
                                    std::get<1>(info.param).name;
                         });

// CAN and SPI: the QTX80E's own buses.
struct BusCase {
    const char* name;
    const char* script;
    int result;
    std::vector<std::string> lines;
    std::vector<Bytes> packets;  // 'm' 13 and 'm' 15 on the wire, without sequence bytes
};

void PrintTo(const BusCase& c, std::ostream* out) { *out << c.name; }

Bytes WithoutSequence(Bytes packet) {
    packet.erase(packet.begin() + 2);
    return packet;
}

class Qtx80eBusScript : public MemberScript, public ::testing::WithParamInterface<BusCase> {
protected:
    Qtx80eBusScript() : MemberScript(Member::Qtx80e) {}
};

TEST_P(Qtx80eBusScript, ConfigurationStatementsLogAndReachTheBoard) {
    const BusCase& c = GetParam();
    const size_t from = wire.Count();
    EXPECT_EQ(c.result, Run(c.script));
    EXPECT_THAT(StatementLines(), ElementsAreArray(c.lines));
    std::vector<Bytes> sent;
    for (const Bytes& p : wire.Since(from, [](const Bytes& p) { return p[0] == 'm' && (p[1] == 13 || p[1] == 15); }))
        sent.push_back(WithoutSequence(p));
    EXPECT_THAT(sent, ElementsAreArray(c.packets));
    EXPECT_EQ(model->Malformed(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, Qtx80eBusScript,
    ::testing::Values(
        BusCase{
            "CanAndSpi",
            "CONFIG_CAN [1] BAUDRATE = 500000, EXTID = ON;\n"
            "CONFIG_SPI [1] BAUDRATE = 1000000, CLK_IDLE = HIGH, TX_EDGE = IDLE_TO_ACT;",
            0,
            {"(  1) CONFIG_CAN[1] BAUDRATE = 500000, EXTID = 1\tSuccess = 1",
             "(  2) CONFIG_SPI[1] BAUDRATE = 1000000, CLK Idle level = 'H', Tx Edge = Idle to Active\tSuccess = 1"},
            {{'m', 13, 1, 0x20, 0xA1, 0x07, 0x00, 1}, {'m', 15, 1, 0x40, 0x42, 0x0F, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 5}}},
        // One CAN and one SPI channel: channel 2 is refused before anything
        // is sent, and the script stops.
        BusCase{"SecondChannelRefused",
                "CONFIG_SPI [2] BAUDRATE = 250000, CLK_IDLE = LOW, TX_EDGE = IDLE_TO_ACT;\n"
                "CONFIG_CAN [1] BAUDRATE = 125000, EXTID = OFF;",
                1,
                {"(  1) CONFIG_SPI[2] BAUDRATE = 250000, CLK Idle level = 'L', Tx Edge = Idle to Active\tSuccess = 0"},
                {}}),
    [](const ::testing::TestParamInfo<BusCase>& info) { return std::string(info.param.name); });

// CAN frames through the statements, both ways, over the QTX80E's TCP link.
class Qtx80eCanScript : public MemberScript {
protected:
    Qtx80eCanScript() : MemberScript(Member::Qtx80e) {}
    qtxsim::Qtx80eModel& Board() { return *static_cast<qtxsim::Qtx80eModel*>(model); }
};

TEST_F(Qtx80eCanScript, TransmitReachesTheBoardsBus) {
    EXPECT_EQ(0, Run("CONFIG_CAN [1] BAUDRATE = 500000, EXTID = OFF;\n"
                     "TRANSMIT_CAN [1] \"hi\", ID = 0x1A5;"));
    EXPECT_THAT(StatementLines(), Contains("(  2) TRANSMIT_CAN[1] ID: 0x1A5, DATA: 0x68 0x69\tSuccess = 1"));
    ASSERT_EQ(Board().CanTransmits(), 1);
    const auto frame = Board().LastCanTransmit();
    EXPECT_EQ(frame.identifier, 0x1A5u);
    EXPECT_EQ(frame.length, 2);
    EXPECT_EQ(frame.bytes[0], 'h');
    EXPECT_EQ(frame.bytes[1], 'i');
    EXPECT_EQ(model->Malformed(), 0);
}

}  // namespace
}  // namespace calvex::test
