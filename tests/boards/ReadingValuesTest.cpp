// Every reading on the models that report it, through the exports and the
// real interpreter against the model's simulated board: a value is logged
// and judged as the board sent it, a negative one (a signed voltage or
// current, a counter past 2^31), one near zero and the extremes too. Beside
// each model's values stand its controls: an input it does not have and a
// board that does not answer, which fail the statement with their codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "CardModel.h"
#include "Qtx50Model.h"
#include "Qtx80Model.h"
#include "ScopedSeam.h"
#include "ScriptFixture.h"
#include "SimBoard.h"
#include "SimBoardEntry.h"
#include "SimBoardModels.h"
#include "UsbOverPty.h"
#include "base/QtxDriver.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Both error texts are matched as substrings of the recorded texts, so a row passes if any
// recorded line contains the whole text.
constexpr char kNoReply[] = "A timeout occured while waiting on the tester hardware";
// Rows whose board has no such input expect this text, alongside a logged reading of -2 and a
// result of 1.
constexpr char kBadChannel[] = "Invalid channel or input/output port";
// The board wait of the rows whose board does not answer.
constexpr uint32_t kQuickWaitMs = 300;

// On adapts a setter written for one concrete simulator model into the SimModel-typed sample that
// Row holds. The row's model must build a Sim, since the cast is unchecked; each row pairs kQtx50
// with Qtx50Model, kQtx80 with Qtx80Model and kQtx21 with CardModel.
template <class Sim>
std::function<void(qtxsim::SimModel&)> On(std::function<void(Sim&)> set) {
    return [set](qtxsim::SimModel& board) { set(static_cast<Sim&>(board)); };
}

// Row is one instance of the parameterised suite: the board state to set, the script to run and
// what the run must produce.
struct Row {
    const char* name;
    // Row uses the model's make, checksum, code and connection to build and attach the simulated
    // board.
    const SimBoardModel* model;
    std::function<void(qtxsim::SimModel&)> sample;  // what the board reports
    // The fixture appends a newline to the script before running it.
    const char* script;
    // This is the expected return of Run: 0 when the statement passes, 1 when it fails.
    int result;
    std::string line;         // the statement's line
    // An empty string skips the check. Passing rows that log may put the expected log text here,
    // e.g. "in=-1" for the row that logs #_IN_#.
    const char* explanation;  // for a failed run
    // A silent row also shortens the board wait to kQuickWaitMs, so the timeout arrives within the
    // test.
    bool silent = false;      // the board stops answering before the run
};

// gtest prints the parameter by its name in failure messages instead of dumping the struct's
// bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Rows whose reading fails on a bad channel or a silent board leave the simulator's values as the
// model made them.
const auto kNothing = [](qtxsim::SimModel&) {};

// Each entry becomes one test instance, named after its name field, so names must stay unique and
// made of letters, digits or underscores.
const Row kRows[] = {
    // QTX50: analog inputs and supply currents in signed 16 bits.
    {"Qtx50NegativeAnalog", &kQtx50, On<qtxsim::Qtx50Model>([](auto& b) { b.SetAnalogInput(1, -9570); }),
     "TEST_ANALOG [1] EXPECT < 0;", 0, "(  1) TEST_ANALOG[1]\tInput = -9570 mV, Success = 1", ""},
    {"Qtx50AnalogNoiseNearZero", &kQtx50, On<qtxsim::Qtx50Model>([](auto& b) { b.SetAnalogInput(2, -1); }),
     "TEST_ANALOG [2] EXPECT > -5;", 0, "(  1) TEST_ANALOG[2]\tInput = -1 mV, Success = 1", ""},
    {"Qtx50AnalogOfTheChannelCode", &kQtx50, On<qtxsim::Qtx50Model>([](auto& b) { b.SetAnalogInput(3, -2); }),
     "TEST_ANALOG [3] EXPECT > 0;", 1, "(  1) TEST_ANALOG[3]\tInput = -2 mV, Success = 0",
     "Test on analog input failed (actual value: -2)"},
    {"Qtx50AnalogLowest", &kQtx50, On<qtxsim::Qtx50Model>([](auto& b) { b.SetAnalogInput(8, -32768); }),
     "TEST_ANALOG [8] EXPECT == -32768;", 0, "(  1) TEST_ANALOG[8]\tInput = -32768 mV, Success = 1", ""},
    {"Qtx50AnalogHighest", &kQtx50, On<qtxsim::Qtx50Model>([](auto& b) { b.SetAnalogInput(8, 32767); }),
     "TEST_ANALOG [8] EXPECT == 32767;", 0, "(  1) TEST_ANALOG[8]\tInput = 32767 mV, Success = 1", ""},
    {"Qtx50NegativeSupplyCurrent", &kQtx50, On<qtxsim::Qtx50Model>([](auto& b) { b.SetSupplyCurrent(1, -12); }),
     "TEST_SUPPLYCURRENT [1] EXPECT < 0;", 0, "(  1) TEST_SUPPLYCURRENT[1]\t Current = -12 mA, Success = 1", ""},
    {"Qtx50AnalogBadChannel", &kQtx50, kNothing, "TEST_ANALOG [9] EXPECT < 0;", 1,
     "(  1) TEST_ANALOG[9]\tInput = -2 mV", kBadChannel},
    {"Qtx50AnalogSilentBoard", &kQtx50, kNothing, "TEST_ANALOG [1] EXPECT < 0;", 1,
     "(  1) TEST_ANALOG[1]\tInput = -1 mV", kNoReply, true},
    // Limits are judged on a negative value as on any other.
    {"Qtx50NegativeBeyondItsLimit", &kQtx50, On<qtxsim::Qtx50Model>([](auto& b) { b.SetAnalogInput(4, -3); }),
     "VAR #hi = -5;\nTEST_ANALOG [4] EXPECT < #hi;", 1, "(  2) TEST_ANALOG[4]\tInput = -3 mV, Success = 0",
     "Test on analog input failed (actual value: -3)"},
    {"Qtx50NegativeWithinItsLimit", &kQtx50, On<qtxsim::Qtx50Model>([](auto& b) { b.SetAnalogInput(4, -7); }),
     "VAR #hi = -5;\nTEST_ANALOG [4] EXPECT < #hi;", 0, "(  2) TEST_ANALOG[4]\tInput = -7 mV, Success = 1", ""},
    {"Qtx50NegativeInIsKept", &kQtx50, On<qtxsim::Qtx50Model>([](auto& b) { b.SetAnalogInput(5, -1); }),
     "TEST_ANALOG [5];\nLOG \"in=#_IN_#\";", 0, "(  1) TEST_ANALOG[5]\tInput = -1 mV, Success = 1", "in=-1"},
    {"Qtx50SupplyCurrentLowest", &kQtx50, On<qtxsim::Qtx50Model>([](auto& b) { b.SetSupplyCurrent(2, -32768); }),
     "TEST_SUPPLYCURRENT [2] EXPECT == -32768;\nLOG \"in=#_IN_#\";", 0,
     "(  1) TEST_SUPPLYCURRENT[2]\t Current = -32768 mA, Success = 1", "in=-32768"},
    {"Qtx50SupplyCurrentBadSupply", &kQtx50, kNothing, "TEST_SUPPLYCURRENT [3];", 1,
     "(  1) TEST_SUPPLYCURRENT[3], Current = -2 mA", kBadChannel},
    {"Qtx50SupplyCurrentSilentBoard", &kQtx50, kNothing, "TEST_SUPPLYCURRENT [1];", 1,
     "(  1) TEST_SUPPLYCURRENT[1], Current = -1 mA", kNoReply, true},
    {"Qtx50DigitalAllSet", &kQtx50, On<qtxsim::Qtx50Model>([](auto& b) { b.SetDigitalInputs(0xFFFFF); }),
     "TEST_DIGITAL [1 .. 20] EXPECT == 1048575;\nLOG \"in=#_IN_#\";", 0,
     "(  1) TEST_DIGITAL[1..20]\tInput = 1048575, Success = 1", "in=1048575"},
    {"Qtx50DigitalSilentBoard", &kQtx50, kNothing, "TEST_DIGITAL [1 .. 8];", 1, "(  1) TEST_DIGITAL[1..8]\tInput = -1",
     kNoReply, true},
    {"Qtx50DigitalBadInput", &kQtx50, kNothing, "TEST_DIGITAL [21];", 1, "(  1) TEST_DIGITAL[21..21]\tInput = -2",
     kBadChannel},
    // QTX80: analog inputs in 16 unsigned bits, supply currents signed,
    // counters in 32 bits.
    {"Qtx80AnalogHighest", &kQtx80, On<qtxsim::Qtx80Model>([](auto& b) { b.SetAnalogInput(16, 65535); }),
     "TEST_ANALOG [16] EXPECT == 65535;", 0, "(  1) TEST_ANALOG[16]\tInput = 65535 mV, Success = 1", ""},
    {"Qtx80NegativeSupplyCurrent", &kQtx80, On<qtxsim::Qtx80Model>([](auto& b) { b.SetSupply(1, -12, true, false); }),
     "TEST_SUPPLYCURRENT [1] EXPECT < 0;", 0, "(  1) TEST_SUPPLYCURRENT[1]\t Current = -12 mA, Success = 1", ""},
    {"Qtx80CounterPast2To31", &kQtx80, On<qtxsim::Qtx80Model>([](auto& b) { b.SetCounter(1, 0xFFFFFFFFu); }),
     "TEST_COUNTER [1] EXPECT == -1;", 0, "(  1) TEST_COUNTER[1]\tCount = -1, Success = 1", ""},
    {"Qtx80CounterPast2To31Outside", &kQtx80, On<qtxsim::Qtx80Model>([](auto& b) { b.SetCounter(2, 0x80000000u); }),
     "TEST_COUNTER [2] EXPECT > 0;", 1, "(  1) TEST_COUNTER[2]\tCount = -2147483648, Success = 0",
     "Test on counter failed (actual value: -2147483648)"},
    {"Qtx80CounterOfTheChannelCode", &kQtx80, On<qtxsim::Qtx80Model>([](auto& b) { b.SetCounter(3, 0xFFFFFFFEu); }),
     "TEST_COUNTER [3];\nLOG \"in=#_IN_#\";", 0, "(  1) TEST_COUNTER[3]\tCount = -2, Success = 1", "in=-2"},
    {"Qtx80AnalogSilentBoard", &kQtx80, kNothing, "TEST_ANALOG [1];", 1, "(  1) TEST_ANALOG[1]\tInput = -1 mV",
     kNoReply, true},
    {"Qtx80DigitalSilentBoard", &kQtx80, kNothing, "TEST_DIGITAL [1 .. 4];", 1, "(  1) TEST_DIGITAL[1..4]\tInput = -1",
     kNoReply, true},
    {"Qtx80SupplyCurrentSilentBoard", &kQtx80, kNothing, "TEST_SUPPLYCURRENT [1];", 1,
     "(  1) TEST_SUPPLYCURRENT[1], Current = -1 mA", kNoReply, true},
    {"Qtx80CounterBadChannel", &kQtx80, kNothing, "TEST_COUNTER [6];", 1, "(  1) TEST_COUNTER[6]\tSuccess = 0",
     kBadChannel},
    {"Qtx80AnalogBadChannel", &kQtx80, kNothing, "TEST_ANALOG [17];", 1, "(  1) TEST_ANALOG[17]\tInput = -2 mV",
     kBadChannel},
    {"Qtx80CounterSilentBoard", &kQtx80, kNothing, "TEST_COUNTER [1] EXPECT == -1;", 1,
     "(  1) TEST_COUNTER[1]\tSuccess = 0", kNoReply, true},
    // A card of the fixture: analog inputs in 16 unsigned bits.
    {"Qtx21AnalogHighest", &kQtx21, On<qtxsim::CardModel>([](auto& b) { b.SetAnalogInput(1, 65535); }),
     "TEST_ANALOG [102] EXPECT == 65535;", 0, "(  1) TEST_ANALOG[102]\tInput = 65535 mV, Success = 1", ""},
    {"Qtx21AnalogBadChannel", &kQtx21, kNothing, "TEST_ANALOG [105];", 1, "(  1) TEST_ANALOG[105]\tInput = -2 mV",
     kBadChannel},
    {"Qtx21NegativeSupplyCurrent", &kQtx21, On<qtxsim::CardModel>([](auto& b) { b.SetLoad(-5); }),
     "SET_SUPPLY [101] = ON;\nTEST_SUPPLYCURRENT [101] EXPECT < 0;", 0,
     "(  2) TEST_SUPPLYCURRENT[101]\t Current = -5 mA, Success = 1", ""},
    {"Qtx21AnalogSilentBoard", &kQtx21, kNothing, "TEST_ANALOG [102];", 1, "(  1) TEST_ANALOG[102]\tInput = -1 mV",
     kNoReply, true},
};

// Members are initialised in declaration order, and the constructor relies on it.
class ReadingValues : public ScriptFixture, public ::testing::WithParamInterface<Row> {
protected:
    // sim binds to the model before board takes ownership of it. After the move, model is null,
    // but sim still refers to the same simulator object, which board now owns.
    ReadingValues()
        : model(GetParam().model->make()), sim(*model), board(std::move(model), GetParam().model->checksum) {}

    // The in-process simulated board is attached under the row model's board code and connection
    // kind.
    void ConfigureBoard(TesterConfigEntry& entry) override {
        AttachSimBoard(entry, board, GetParam().model->code, GetParam().model->connection);
    }
    // Each test body starts only after the engine reports the board connected. The ASSERT ends the
    // test if it never connects.
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
    }

    UsbOverPty usb;
    std::unique_ptr<qtxsim::SimModel> model;
    // sim lets rows call model-specific setters on the board even after ownership passed to board.
    qtxsim::SimModel& sim;
    qtxsim::SimBoard board;
};

// The order of steps matters. The sample is set first, the wait cap and silence are applied next,
// then the script runs, and then the logs are checked.
TEST_P(ReadingValues, AValueIsLoggedAsSentAndOnlyAMissingOneFails) {
    const Row& row = GetParam();
    row.sample(sim);
    // Silent rows cap the board wait at 300 ms so the no-reply failure arrives quickly; answering
    // rows pass UINT32_MAX.
    const testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), row.silent ? kQuickWaitMs : UINT32_MAX);
    // Silence is set after the sample and before the run, so the statement's request goes
    // unanswered.
    if (row.silent) board.SetSilent(true);
    // The script gets a trailing newline before it is run.
    EXPECT_EQ(row.result, Run(std::string(row.script) + "\n"));
    // The statement's own line: a script may set up before it and log after it.
    EXPECT_THAT(StatementLinesAt(std::stoi(row.line.substr(1, 3))), ElementsAre(row.line));
    // An empty explanation means the row checks nothing beyond the result and the statement line.
    if (*row.explanation) {
        EXPECT_THAT(recorder.Texts(), Contains(HasSubstr(row.explanation)));
    }
    // No row, passing or failing, may leave an internal error in the recorded texts.
    EXPECT_THAT(recorder.Texts(), Not(Contains(HasSubstr("INTERNAL ERROR"))));
}

// The name generator returns the row's name, so the suite's test names match kRows.
INSTANTIATE_TEST_SUITE_P(EveryModel, ReadingValues, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
