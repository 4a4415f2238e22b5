// Scripts run through the exports with the real interpreter against the
// simulated QTX80 over a pseudo-terminal: the statement lines, the
// verdicts and the command packets that reach the board's wire.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Qtx80Fixture.h"
#include "ScriptFixture.h"
#include "SimBoardEntry.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::Not;

constexpr char kPassed[] = "\n***    PASSED    ***\n";
constexpr char kFailed[] = "\n***    FAILED    ***\n";
constexpr char kNoReply[] = "A timeout occured while waiting on the tester hardware";

// A command packet without its sequence byte: the letter (for 'm' also the
// sub-command) and the bytes behind the sequence.
Bytes WithoutSequence(const Bytes& packet) {
    const size_t sequenceAt = packet[0] == 'm' ? 2 : 1;
    Bytes out(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(sequenceAt));
    out.insert(out.end(), packet.begin() + static_cast<std::ptrdiff_t>(sequenceAt) + 1, packet.end());
    return out;
}

bool IsStimulus(const Bytes& packet) { return packet[0] == 'e' || packet[0] == 'f' || packet[0] == 'd'; }

// The engine opened on a QTX80 (board type 1, COM connection on the
// simulator's pty) with the real interpreter and parser.
class Qtx80Script : public ScriptFixture {
protected:
    Qtx80Script() : model(new qtxsim::Qtx80Model), board(std::unique_ptr<qtxsim::SimModel>(model), true) {
        board.SetObserver([this](const qtxsim::ReceivedPacket& p) { wire.Add(p.bytes); });
        // Inputs 1, 2, 10 and 24 high; analog values across both bytes;
        // supply 1 on, drawing 120 mA.
        model->SetDigitalInputs(0x800203);
        model->SetAnalogInput(1, 1234);
        model->SetAnalogInput(7, 258);
        model->SetAnalogInput(16, 23999);
        model->SetSupply(1, 120, true, false);
        model->SetSupply(2, 2500, true, false);
    }

    void ConfigureBoard(TesterConfigEntry& entry) override { AttachSimBoard(entry, board, 1, ConnectionComPort); }
    void SetUp() override {
        ScriptFixture::SetUp();
        // The board answers its first input poll: the link is up and the
        // idle cycle runs.
        ASSERT_TRUE(wire.WaitFor(0, Letter('i')));
    }

    // Runs `text` as the one test of a run; returns the session result.
    int RunOnBoard(const std::string& text) {
        runStart = board.ReceivedCount();
        return Run(text);
    }

    // The stimulus packets of the last run from the simulator's own record
    // (kept while it is silent too), without sequence bytes: those before
    // the board reset that ends every run.
    std::vector<Bytes> StimulusPackets() {
        const std::optional<size_t> reset = board.WaitForPacket(
            runStart, [](const Bytes& p) { return !p.empty() && p[0] == 0x60; }, 2000);
        if (!reset) {
            ADD_FAILURE() << "no board reset after the run";
            return {};
        }
        std::vector<Bytes> out;
        for (const qtxsim::ReceivedPacket& packet : board.Received(runStart, *reset))
            if (IsStimulus(packet.bytes)) out.push_back(WithoutSequence(packet.bytes));
        return out;
    }

    Wire wire;                  // outlives the board's thread, which feeds it
    qtxsim::Qtx80Model* model;  // owned by the board
    qtxsim::SimBoard board;
    size_t runStart = 0;
};

struct ScriptCase {
    const char* name;
    const char* script;
    int result;
    std::vector<std::string> lines;
    std::vector<Bytes> packets;  // stimulus packets without sequence bytes
    const char* explanation;     // a line the run must log, or ""
};

void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

class Qtx80ScriptTable : public Qtx80Script, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(Qtx80ScriptTable, LogsJudgesAndDrivesTheBoard) {
    const ScriptCase& c = GetParam();
    EXPECT_EQ(c.result, RunOnBoard(c.script));
    EXPECT_THAT(StatementLines(), ElementsAreArray(c.lines));
    EXPECT_THAT(StimulusPackets(), ElementsAreArray(c.packets));
    EXPECT_THAT(recorder.Texts(3), Contains(c.result == 0 ? kPassed : kFailed));
    if (*c.explanation) {
        EXPECT_THAT(recorder.Texts(), Contains(c.explanation));
    }
    EXPECT_EQ(0, model->Malformed());
    EXPECT_EQ(0, model->PollOrderErrors());
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, Qtx80ScriptTable,
    ::testing::Values(
        ScriptCase{
            "AllPass",
            "SET_SUPPLY [1] = ON;\n"
            "SET_DIGITAL [GROUP 2, BIT 1 .. 4] = 0x1A;\n"
            "SET_DIGITAL [GROUP 5, BIT 9 .. 16] = 0xC3;\n"
            "TEST_DIGITAL [1 .. 3] EXPECT == 3;\n"
            "TEST_DIGITAL [10];\n"
            "TEST_DIGITAL [23 .. 24] EXPECT == 2;\n"
            "TEST_ANALOG [1] EXPECT > 1000;\n"
            "TEST_ANALOG [16] EXPECT == 23999;\n"
            "TEST_SUPPLYCURRENT [1] EXPECT < 200;\n"
            "SET_SUPPLY [2] = 5;\n"
            "TEST_SUPPLYCURRENT [2] EXPECT == 2500;\n"
            "SET_SUPPLY [3] = OFF;",
            0,
            {"(  1) SET_SUPPLY[1] = -1\tSuccess = 1", "(  2) SET_DIGITAL[G2 bit 1..4] = 0xa\tSuccess = 1",
             "(  3) SET_DIGITAL[G5 bit 9..16] = 0xc3\tSuccess = 1", "(  4) TEST_DIGITAL[1..3]\tInput = 3, Success = 1",
             "(  5) TEST_DIGITAL[10..10]\tInput = 1, Success = 1", "(  6) TEST_DIGITAL[23..24]\tInput = 2, Success = 1",
             "(  7) TEST_ANALOG[1]\tInput = 1234 mV, Success = 1",
             "(  8) TEST_ANALOG[16]\tInput = 23999 mV, Success = 1",
             "(  9) TEST_SUPPLYCURRENT[1]\t Current = 120 mA, Success = 1", "( 10) SET_SUPPLY[2] = 5\tSuccess = 1",
             "( 11) TEST_SUPPLYCURRENT[2]\t Current = 2500 mA, Success = 1", "( 12) SET_SUPPLY[3] = 0\tSuccess = 1"},
            {{'f', 1, 1}, {'e', 2, 0x0A, 0x00}, {'e', 5, 0x00, 0xC3}, {'f', 2, 1}, {'f', 3, 0}},
            ""},
        // No ELSE: the failure is counted, the script goes on, the test
        // and the session fail.
        ScriptCase{"FailedAnalogGoesOn",
                   "TEST_ANALOG [7] EXPECT > 1000;\n"
                   "SET_DIGITAL [GROUP 1, BIT 8] = ON;\n"
                   "SET_ANALOG [3] = 1500;",
                   1,
                   {"(  1) TEST_ANALOG[7]\tInput = 258 mV, Success = 0",
                    "(  2) SET_DIGITAL[G1 bit 8] = 0x1\tSuccess = 1", "(  3) SET_ANALOG[3] = 1500 mV\tSuccess = 1"},
                   {{'e', 1, 0x80, 0x00}, {'d', 3, 0xDC, 0x05}},
                   "Test on analog input failed (actual value: 258)"},
        ScriptCase{"FailedDigitalAborts",
                   "TEST_DIGITAL [1 .. 2] EXPECT == 0 ELSE ABORT, \"inputs stuck\";\n"
                   "SET_SUPPLY [1] = ON;",
                   1,
                   {"(  1) TEST_DIGITAL[1..2]\tInput = 3, Success = 0"},
                   {},
                   "inputs stuck"},
        // The driver's own range checks reach the script as board failures.
        ScriptCase{"GroupRangeRefused",
                   "SET_DIGITAL [GROUP 4, BIT 1 .. 5] = 1;\nSET_SUPPLY [1] = ON;",
                   1,
                   {"(  1) SET_DIGITAL[G4 bit 1..5] = 0x1\tSuccess = 0"},
                   {},
                   "Invalid channel or input/output port"},
        ScriptCase{"AnalogChannelRefused",
                   "TEST_ANALOG [17] EXPECT > 0 ELSE IGNORE;\nSET_SUPPLY [1] = ON;",
                   1,
                   {"(  1) TEST_ANALOG[17]\tInput = -2 mV"},
                   {},
                   "Invalid channel or input/output port"},
        ScriptCase{
            "MappedNames",
            "MAP $Relay ON DIGITAL OUT GROUP 3, BIT 2 .. 5;\n"
            "MAP $Sense ON DIGITAL IN BIT 9 .. 10;\n"
            "SET_DIGITAL [$Relay] = 0x9;\n"
            "TEST_DIGITAL [$Sense] EXPECT == 2;",
            0,
            {"(  1) MAP Relay ON DIGITAL OUT GROUP 3 BIT 2 .. 5\tSuccess = 1",
             "(  2) MAP Sense ON DIGITAL IN GROUP 0 BIT 9 .. 10\tSuccess = 1",
             "(  3) SET_DIGITAL[G3 bit 2..5] = 0x9\tSuccess = 1", "(  4) TEST_DIGITAL[9..10]\tInput = 2, Success = 1"},
            {{'e', 3, 0x12, 0x00}},
            ""}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

struct FaultCase {
    const char* name;
    std::function<void(qtxsim::SimBoard&, qtxsim::Qtx80Model&)> fault;
    const char* script;
    std::vector<std::string> lines;
    std::vector<Bytes> packets;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class Qtx80FaultTable : public Qtx80Script, public ::testing::WithParamInterface<FaultCase> {
protected:
    // Nothing answers what these scripts wait for: no need to wait a second.
    testsupport::ScopedSeam<uint32_t> quickWaits_{BoardWaitCapMs(), kQuickWaitMs};
};

// SET_DIGITAL is queued without an acknowledgement, so it succeeds on a
// mute board; the next statement that needs an answer fails with the
// no-reply code and stops the script.
TEST_P(Qtx80FaultTable, NoReplyStopsTheScript) {
    const FaultCase& c = GetParam();
    c.fault(board, *model);
    EXPECT_EQ(1, RunOnBoard(c.script));
    EXPECT_THAT(StatementLines(), ElementsAreArray(c.lines));
    EXPECT_THAT(StimulusPackets(), ElementsAreArray(c.packets));
    EXPECT_THAT(recorder.Texts(), Contains(kNoReply));
    EXPECT_THAT(recorder.Texts(), Contains(kFailed));
    EXPECT_THAT(recorder.Texts(0), Not(Contains("never")));
}

INSTANTIATE_TEST_SUITE_P(
    MuteBoard, Qtx80FaultTable,
    ::testing::Values(
        // Polls are answered, commands are not: the supply switch is tried
        // three times.
        FaultCase{"CommandsIgnored",
                  [](qtxsim::SimBoard&, qtxsim::Qtx80Model& m) { m.SetIgnoreCommands(true); },
                  "SET_DIGITAL [GROUP 1, BIT 1] = ON;\nSET_SUPPLY [1] = ON;\nLOG \"never\";",
                  {"(  1) SET_DIGITAL[G1 bit 1] = 0x1\tSuccess = 1", "(  2) SET_SUPPLY[1] = -1\tSuccess = 0"},
                  {{'e', 1, 0x01, 0x00}, {'f', 1, 1}, {'f', 1, 1}, {'f', 1, 1}}},
        // Nothing is answered: the test after the stimulus waits for a
        // fresh input report in vain.
        FaultCase{"Silent",
                  [](qtxsim::SimBoard& b, qtxsim::Qtx80Model&) { b.SetSilent(true); },
                  "SET_DIGITAL [GROUP 1, BIT 1] = ON;\nTEST_DIGITAL [1];\nLOG \"never\";",
                  {"(  1) SET_DIGITAL[G1 bit 1] = 0x1\tSuccess = 1", "(  2) TEST_DIGITAL[1..1]\tInput = -1"},
                  {{'e', 1, 0x01, 0x00}}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A device on the board's UART answers each line it is sent with "ACK:" and
// the line; the script sends, receives and captures.
TEST_F(Qtx80Script, ExchangesLinesWithADeviceOnTheUart) {
    std::mutex lock;
    std::vector<Bytes> deviceGot;
    model->SetUartDevice([&](const Bytes& data) {
        {
            std::lock_guard<std::mutex> g(lock);
            deviceGot.push_back(data);
        }
        Bytes reply{'A', 'C', 'K', ':'};
        for (const uint8_t byte : data)
            if (byte != '\r' && byte != '\n') reply.push_back(byte);
        reply.insert(reply.end(), {'\r', '\n'});
        board.SendPacket(qtxsim::Qtx80Model::UartPacket(reply));
    });
    EXPECT_EQ(0, RunOnBoard("VAR #n = 0;\n"
                            "CONFIG_SERIAL [1] BAUDRATE = 38400, PARITY = NONE, TXMODE = MANUAL, RXMODE = MANUAL, "
                            "RXTHRESHOLD = 1, RXTIMEOUT = 0, STXMODE = OFF, EOL = CRLF;\n"
                            "TRANSMIT_SERIAL [1] \"N=42\", LOG = ON;\n"
                            "RECEIVE_SERIAL [1] \"ACK:N=#n#\", TIMEOUT = 2000, LOG = ON;\n"
                            "LOG \"n=#n#\";"));
    model->SetUartDevice(nullptr);
    EXPECT_THAT(StatementLines(), Contains("(  3) TRANSMIT_SERIAL[1] \"N=42\"\tSuccess = 1"));
    EXPECT_THAT(StatementLines(), Contains("(  4) RECEIVE_SERIAL[1] \"ACK:N=42\"\tSuccess = 1"));
    EXPECT_THAT(recorder.Texts(0), Contains("SERIAL TX => N=42"));
    EXPECT_THAT(recorder.Texts(0), Contains("SERIAL RX <= ACK:N=42"));
    EXPECT_THAT(recorder.Texts(0), Contains("n=42"));
    std::lock_guard<std::mutex> g(lock);
    ASSERT_FALSE(deviceGot.empty());
    EXPECT_EQ(Bytes({'N', '=', '4', '2'}), Bytes(deviceGot[0].begin(), deviceGot[0].begin() + 4));
    EXPECT_EQ(0, model->Malformed());
}

}  // namespace
}  // namespace calvex::test
