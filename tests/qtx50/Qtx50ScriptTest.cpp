// The QTX50 sends its outputs with its poll, so a statement that logs
// success must not end before the board took the number: neither the
// run's end (which resets the outputs) nor a refused statement after it
// may leave the board without a number the log claims it holds. Each
// output is set by a script against the simulated QTX50, and the board's
// own record is searched for it up to the run's end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Qtx50Model.h"
#include "ScriptFixture.h"
#include "SimBoard.h"
#include "SimBoardEntry.h"
#include "SimRecord.h"
#include "UsbOverPty.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

uint16_t WordAt(const qtxsim::Bytes& p, size_t at) { return static_cast<uint16_t>(p.at(at) | p.at(at + 1) << 8); }

struct Output {
    const char* name;
    std::string setup;      // what the output needs first, on line 1
    std::string statement;  // sets it, on line 2
    std::string logged;     // its statement line
    uint8_t letter;         // the packet that carries it
    bool (*carries)(const qtxsim::Bytes&);
};

const Output kOutputs[] = {
    {"Supply", "", "CONFIG_SUPPLY [1] VOLTAGE = 5123, CURRENTLIMIT = 100;",
     "(  2) CONFIG_SUPPLY[1] VOLTAGE = 5123 mV, CURRENTLIMIT = 100 mA\tSuccess = 1", 'Q',
     [](const qtxsim::Bytes& p) { return WordAt(p, 1) == 5123; }},
    {"GroupVoltage", "", "CONFIG_DIGITAL_GROUP [2] = 4321;", "(  2) CONFIG_DIGITAL_GROUP[2] = 4321 mV\tSuccess = 1",
     'R', [](const qtxsim::Bytes& p) { return WordAt(p, 3) == 4321; }},
    {"AnalogOutput", "", "SET_ANALOG [3] = 1234;", "(  2) SET_ANALOG[3] = 1234 mV\tSuccess = 1", 'T',
     [](const qtxsim::Bytes& p) { return WordAt(p, 5) == 1234; }},
    {"DigitalOutput", "", "SET_DIGITAL [GROUP 5, BIT 1 .. 8] = 0xA5;",
     "(  2) SET_DIGITAL[G5 bit 1..8] = 0xa5\tSuccess = 1", 'T',
     [](const qtxsim::Bytes& p) { return p.at(21) == 0xA5; }},
    {"ExtensionOutput", "CONFIG_EXTIO IN = 0, OUT = 1;", "SET_DIGITAL [GROUP 6, BIT 1 .. 8] = 0x5A;",
     "(  2) SET_DIGITAL[G6 bit 1..8] = 0x5a\tSuccess = 1", '\\',
     [](const qtxsim::Bytes& p) { return p.size() > 4 && p.at(3) == 0x5A; }},
    {"SupplySwitch", "", "SET_SUPPLY [2] = ON;", "(  2) SET_SUPPLY[2] = -1\tSuccess = 1", 'U',
     [](const qtxsim::Bytes& p) { return (p.at(1) & 2) != 0; }},
};

constexpr char kRefusal[] = "Invalid value";

struct After {
    const char* name;
    std::string text;  // from line 3 on
    bool refused;      // its last statement is refused, failing the run
    std::string last;  // its last statement's line, or "" for none
};

// A negative voltage is no literal the grammar takes: it comes through a
// variable, so that the driver refuses it.
const After kAfters[] = {
    {"RunEnds", "", false, ""},
    {"RefusedStatementFollows", "VAR #v = -1;\nCONFIG_SUPPLY [1] VOLTAGE = #v, CURRENTLIMIT = 100;", true,
     "(  4) CONFIG_SUPPLY[1] VOLTAGE = -1 mV, CURRENTLIMIT = 100 mA\tSuccess = 0"},
    // Control: the same statement with a voltage the driver takes.
    {"AcceptedStatementFollows", "VAR #v = 5000;\nCONFIG_SUPPLY [1] VOLTAGE = #v, CURRENTLIMIT = 100;", false,
     "(  4) CONFIG_SUPPLY[1] VOLTAGE = 5000 mV, CURRENTLIMIT = 100 mA\tSuccess = 1"},
    // Control: the poll has time to carry the number before the run ends.
    {"WaitFollows", "WAITMS 1000;", false, "(  3) WAITMS 1000 ms"},
};

using Case = std::tuple<Output, After>;

void PrintTo(const Output& output, std::ostream* os) { *os << output.name; }
void PrintTo(const After& after, std::ostream* os) { *os << after.name; }

class Qtx50Script : public ScriptFixture, public ::testing::WithParamInterface<Case> {
protected:
    Qtx50Script()
        : board(std::make_unique<qtxsim::RecordingModel>(std::make_unique<qtxsim::Qtx50Model>(), record), false) {}

    void ConfigureBoard(TesterConfigEntry& entry) override { AttachSimBoard(entry, board, 80, ConnectionFtdiUsb); }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
    }

    // What the board took up to the run's end, the reset's switching off
    // of both supplies: the board is fresh, nothing before the run set it.
    std::vector<qtxsim::Bytes> RunPackets() const {
        std::vector<qtxsim::Bytes> packets;
        for (const qtxsim::HandledPacket& h : record->Handled()) {
            const qtxsim::Bytes& p = h.packet;
            if (p.empty()) continue;
            if (p[0] == 'U' && p.at(1) == 0) break;
            packets.push_back(p);
        }
        return packets;
    }

    std::shared_ptr<qtxsim::SimRecord> record = std::make_shared<qtxsim::SimRecord>();
    UsbOverPty usb;
    qtxsim::SimBoard board;
};

TEST_P(Qtx50Script, AnOutputLoggedSetReachedTheBoardBeforeTheRunEnded) {
    const auto& [output, after] = GetParam();
    EXPECT_EQ(after.refused ? 1 : 0, Run(output.setup + "\n" + output.statement + "\n" + after.text + "\n"));
    const std::string texts = ::testing::PrintToString(recorder.Texts());
    // The board answers, so the statement succeeds.
    ASSERT_THAT(StatementLinesAt(2), ElementsAre(output.logged)) << texts;
    if (!after.last.empty()) {
        EXPECT_EQ(after.last, StatementLines().back()) << texts;
    }
    EXPECT_THAT(recorder.Texts(), Contains(kRefusal).Times(after.refused ? 1 : 0)) << texts;
    bool received = false;
    for (const qtxsim::Bytes& p : RunPackets()) received = received || (p[0] == output.letter && output.carries(p));
    EXPECT_TRUE(received) << output.logged;
}

std::string Name(const ::testing::TestParamInfo<Case>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryOutput, Qtx50Script,
                         ::testing::Combine(::testing::ValuesIn(kOutputs), ::testing::ValuesIn(kAfters)), Name);

// The board's '[' carries no identity: a configuration's statement logs
// success on its own packet's acknowledgement, not on the one the board
// gives the extension packet each cycle while the statement waits.
struct AckCase {
    const char* name;
    std::string setup;
    uint8_t withheld;  // the packet kind whose '[' the board keeps back, 0 none
    bool success;
};

void PrintTo(const AckCase& c, std::ostream* os) { *os << c.name; }

class Qtx50ScriptAcks : public ScriptFixture, public ::testing::WithParamInterface<AckCase> {
protected:
    Qtx50ScriptAcks()
        : board(std::make_unique<qtxsim::RecordingModel>(std::unique_ptr<qtxsim::Qtx50Model>(model), record), false) {}

    void ConfigureBoard(TesterConfigEntry& entry) override { AttachSimBoard(entry, board, 80, ConnectionFtdiUsb); }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
    }

    // What the board's record shows of the supply's packet and of the
    // extension packets after it.
    struct Seen {
        bool supplyTaken = false;
        bool supplyAcknowledged = false;
        bool extensionAcknowledgedAfter = false;
    };
    Seen SeenOnTheBoard() const {
        Seen seen;
        for (const qtxsim::HandledPacket& h : record->Handled()) {
            const qtxsim::Bytes& p = h.packet;
            if (p.empty()) continue;
            const bool acknowledged =
                std::find(h.replies.begin(), h.replies.end(), qtxsim::Bytes{'['}) != h.replies.end();
            if (p[0] == 'Q' && WordAt(p, 1) == 5123) {
                seen.supplyTaken = true;
                seen.supplyAcknowledged = acknowledged;
            } else if (p[0] == '\\' && seen.supplyTaken && acknowledged) {
                seen.extensionAcknowledgedAfter = true;
            }
        }
        return seen;
    }

    std::shared_ptr<qtxsim::SimRecord> record = std::make_shared<qtxsim::SimRecord>();
    UsbOverPty usb;
    qtxsim::Qtx50Model* model = new qtxsim::Qtx50Model;
    qtxsim::SimBoard board;
};

TEST_P(Qtx50ScriptAcks, AConfigurationSucceedsOnlyOnItsOwnAcknowledgement) {
    const AckCase& c = GetParam();
    model->WithholdAcksOf(c.withheld);
    Run(c.setup + "\nCONFIG_SUPPLY [1] VOLTAGE = 5123, CURRENTLIMIT = 100;\n");
    const std::string logged =
        std::string("(  2) CONFIG_SUPPLY[1] VOLTAGE = 5123 mV, CURRENTLIMIT = 100 mA\tSuccess = ") +
        (c.success ? "1" : "0");
    EXPECT_THAT(StatementLinesAt(2), ElementsAre(logged)) << ::testing::PrintToString(recorder.Texts());
    const Seen seen = SeenOnTheBoard();
    EXPECT_TRUE(seen.supplyTaken) << logged;
    EXPECT_EQ(c.success, seen.supplyAcknowledged) << logged;
    // Withheld, the board went on acknowledging the extension packet while
    // the statement waited.
    if (!c.setup.empty() && !c.success) {
        EXPECT_TRUE(seen.extensionAcknowledgedAfter) << logged;
    }
}

INSTANTIATE_TEST_SUITE_P(ExtensionInUseOrNot, Qtx50ScriptAcks,
                         ::testing::Values(AckCase{"NoExtension_Acknowledged", "", 0, true},
                                           AckCase{"NoExtension_SupplyUnacknowledged", "", 'Q', false},
                                           AckCase{"Extension_Acknowledged", "CONFIG_EXTIO IN = 0, OUT = 1;", 0, true},
                                           AckCase{"Extension_SupplyUnacknowledged", "CONFIG_EXTIO IN = 0, OUT = 1;",
                                                   'Q', false}),
                         [](const ::testing::TestParamInfo<AckCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
