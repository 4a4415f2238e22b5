// Every board model through the exports and the real interpreter against
// its simulated board on a pseudo-terminal: a board that never answers is
// never reported connected and its readings fail; a board that loses its
// link or starts afresh during a run fails that run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CardModel.h"
#include "Qtx50Model.h"
#include "Qtx60Model.h"
#include "Qtx80Model.h"
#include "Qtx80uModel.h"
#include "ScopedSeam.h"
#include "ScriptFixture.h"
#include "SimBoard.h"
#include "UsbOverPty.h"
#include "base/QtxDriver.h"

namespace calvex::test {
namespace {

using ::testing::IsEmpty;
using ::testing::Not;

constexpr char kNoReply[] = "A timeout occured while waiting on the tester hardware";

// One board model: how the engine's entry names it and what answers for it.
struct Model {
    const char* name;
    int32_t code;
    int32_t connection;
    bool checksum;  // the board's packets end in their own checksum byte
    std::function<std::unique_ptr<qtxsim::SimModel>()> make;
};

std::string Name(const ::testing::TestParamInfo<Model>& info) { return info.param.name; }
void PrintTo(const Model& model, std::ostream* os) { *os << model.name; }

const Model kQtx80{"QTX80B", 1, ConnectionComPort, true, [] { return std::make_unique<qtxsim::Qtx80Model>(); }};
const Model kQtx80u{"QTX80U", 7, ConnectionComPort, true, [] { return std::make_unique<qtxsim::Qtx80uModel>(); }};
// The QTX60 opens its USB device whatever the entry's connection kind.
const Model kQtx60{"QTX60", 4, ConnectionComPort, true, [] { return std::make_unique<qtxsim::Qtx60Model>(); }};
const Model kQtx50{"QTX50", 80, ConnectionFtdiUsb, false, [] { return std::make_unique<qtxsim::Qtx50Model>(); }};
const Model kQtx21{"QTX21", 8, ConnectionFtdiUsb, true, [] { return std::make_unique<qtxsim::CardModel>(1); }};

// A statement the second test of a run makes on a board gone silent.
struct SilentStatement {
    Model model;
    const char* what;
    std::string statement;
    bool identifying = false;  // the board keeps sending its identification
};

std::string StatementName(const ::testing::TestParamInfo<SilentStatement>& info) {
    return std::string(info.param.model.name) + info.param.what;
}
void PrintTo(const SilentStatement& c, std::ostream* os) { *os << c.model.name << " " << c.what; }

const Model& ModelOf(const Model& model) { return model; }
const Model& ModelOf(const SilentStatement& c) { return c.model; }

// The engine opened on the model's simulated board.
template <class Param>
class BoardScriptOf : public ScriptFixture, public ::testing::WithParamInterface<Param> {
protected:
    BoardScriptOf() : board(BoardModel().make(), BoardModel().checksum) {}
    const Model& BoardModel() const { return ModelOf(this->GetParam()); }
    void ConfigureBoard(TesterConfigEntry& entry) override {
        pty = board.OpenPty();
        ASSERT_FALSE(pty.empty());
        entry.boardType = BoardModel().code;
        entry.connectionKind = BoardModel().connection;
        platform::CopyTerminated(entry.address, 100, platform::ToUtf16(pty));
    }

    bool EverConnected() {
        for (const std::vector<int>& report : this->recorder.Reports())
            if (report[0] != 0) return true;
        return false;
    }

    UsbOverPty usb;
    qtxsim::SimBoard board;
    std::string pty;
};

using BoardScript = BoardScriptOf<Model>;

// ---- A board that never answers ----

class SilentBoard : public BoardScript {
protected:
    void SetUp() override {
        board.SetSilent(true);
        BoardScript::SetUp();
    }
    testsupport::ScopedSeam<uint32_t> quickWaits{BoardWaitCapMs(), 50};
};

TEST_P(SilentBoard, IsNeverConnectedAndItsReadingsFail) {
    const bool card = GetParam().code == kQtx21.code;
    const std::string script = card ? "TEST_ANALOG [101] EXPECT < 100;\nTEST_SUPPLYCURRENT [101] EXPECT < 100;"
                                    : "TEST_ANALOG [1] EXPECT < 100;\nTEST_SUPPLYCURRENT [1] EXPECT < 100;\n"
                                      "TEST_DIGITAL [1 .. 4] EXPECT == 0;";
    EXPECT_NE(0, Run(script));
    EXPECT_THAT(LinesWith(kNoReply), Not(IsEmpty()));
    EXPECT_THAT(LinesWith("All tests PASSED"), IsEmpty());
    EXPECT_FALSE(EverConnected());
    EXPECT_EQ(0, velGetQtxConnected(handle));
}

INSTANTIATE_TEST_SUITE_P(EveryModel, SilentBoard, ::testing::Values(kQtx80, kQtx80u, kQtx60, kQtx50, kQtx21), Name);

// ---- A board that loses its link or starts afresh during a run ----

// Two tests: the first switches a supply on, the second finds its current
// below a limit, which a board whose supply went off passes as well. Between
// them the board is interrupted.
class InterruptedBoard : public BoardScript {
protected:
    void SetUp() override {
        BoardScript::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
    }
    void TearDown() override {
        recorder.SetScriptStatusHook(nullptr);
        BoardScript::TearDown();
    }

    // Runs both tests with `interrupt` between them (on the executer, as
    // the second starts); returns the session result.
    int RunInterrupted(const std::function<void()>& interrupt) {
        const std::string supply = GetParam().code == kQtx21.code ? "101" : "1";
        const std::u16string first = platform::ToUtf16(Write("on.tdl", "SET_SUPPLY [" + supply + "] = ON;"));
        const std::u16string second =
            platform::ToUtf16(Write("limit.tdl", "TEST_SUPPLYCURRENT [" + supply + "] EXPECT < 100;"));
        const char16_t* scripts[] = {first.c_str(), second.c_str()};
        recorder.SetScriptStatusHook([&](int index, int status) {
            if (index == 1 && status == VelScriptStarted) interrupt();
        });
        EXPECT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 2, 0, 0));
        EXPECT_TRUE(recorder.WaitFinished(1, 120000));
        return recorder.Finished().back().first;
    }
    // The verdict of each test of the run.
    std::vector<int> Verdicts() {
        std::vector<int> verdicts;
        for (const auto& [index, status] : recorder.Statuses())
            if (status != VelScriptStarted) verdicts.push_back(status);
        return verdicts;
    }
    // Waits for `count` more packets of `letter` on the board's wire.
    void AwaitPolls(uint8_t letter, size_t count) {
        size_t seen = 0;
        for (const qtxsim::ReceivedPacket& p : board.Received())
            if (!p.bytes.empty() && p.bytes[0] == letter) ++seen;
        ASSERT_TRUE(board.WaitForPacketsStartingWith(letter, seen + count, 5000));
    }
};

TEST_P(InterruptedBoard, BoardOffForAWhileFailsTheRun) {
    const int result = RunInterrupted([&] {
        const size_t before = recorder.ReportCount();
        board.SetSilent(true);
        ASSERT_TRUE(recorder.WaitForConnected(false, before));
        // Off for as long as the host takes to call the silence a loss.
        ASSERT_TRUE(
            recorder.WaitForLine(std::string(GetParam().name) + " (" + pty + "): the link to the board was lost"));
        board.Restart(GetParam().make());
        const size_t lost = recorder.ReportCount();
        board.SetSilent(false);
        ASSERT_TRUE(recorder.WaitForConnected(true, lost));
    });
    EXPECT_NE(0, result);
    EXPECT_THAT(Verdicts(), ::testing::ElementsAre(VelScriptPassed, VelScriptFailed));
    // The line names the head by its model and its address.
    EXPECT_THAT(LinesWith(std::string(GetParam().name) + " (" + pty + "): the link to the board was lost"),
                Not(IsEmpty()));
    EXPECT_THAT(LinesWith("All tests PASSED"), IsEmpty());
}

TEST_P(InterruptedBoard, BoardResetOnALiveLinkFailsTheRun) {
    const int result = RunInterrupted([&] {
        board.Restart(GetParam().make());
        // The fresh board's supply reports reach the driver.
        AwaitPolls('j', 3);
    });
    EXPECT_NE(0, result);
    EXPECT_THAT(Verdicts(), ::testing::ElementsAre(VelScriptPassed, VelScriptFailed));
    EXPECT_THAT(LinesWith(std::string(GetParam().name) + " (" + pty + "): the board was reset"), Not(IsEmpty()));
    EXPECT_THAT(LinesWith("All tests PASSED"), IsEmpty());
}

// An uninterrupted run of the same tests passes: the board reports the
// supply it switched on, and the run's end switches it off again.
TEST_P(InterruptedBoard, UninterruptedRunPasses) {
    EXPECT_EQ(0, RunInterrupted([] {}));
    EXPECT_THAT(LinesWith("Test head "), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(LetteredAndCard, InterruptedBoard, ::testing::Values(kQtx80, kQtx60, kQtx21), Name);

// ---- A board that falls silent during a short test ----

// The second test's statement waits for the board, which stopped answering
// as that test began: the statement fails on its time-out, and before the
// test's verdict the log names the head and the lost link.
class SilentDuringATest : public BoardScriptOf<SilentStatement> {
protected:
    void SetUp() override {
        BoardScriptOf<SilentStatement>::SetUp();
        if (GetParam().identifying)
            board.SendEvery(BoardModel().make()->Identification(), qtxsim::CardModel::kIdentificationPeriodMs);
        ASSERT_TRUE(recorder.WaitForConnected(true));
    }
    void TearDown() override {
        recorder.SetScriptStatusHook(nullptr);
        BoardScriptOf<SilentStatement>::TearDown();
    }
    // Long enough for every answer of the first test under a loaded machine,
    // and longer than two poll intervals of every model.
    testsupport::ScopedSeam<uint32_t> waits{BoardWaitCapMs(), 500};
};

TEST_P(SilentDuringATest, TheHeadIsNamedBeforeTheVerdict) {
    const std::string supply = BoardModel().code == kQtx21.code ? "101" : "1";
    const std::u16string first = platform::ToUtf16(Write("on.tdl", "SET_SUPPLY [" + supply + "] = ON;"));
    const std::u16string second = platform::ToUtf16(Write("silent.tdl", GetParam().statement));
    const char16_t* scripts[] = {first.c_str(), second.c_str()};
    recorder.SetScriptStatusHook([&](int index, int status) {
        if (index == 1 && status == VelScriptStarted) board.SetSilent(true);
    });
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 2, 0, 0));
    ASSERT_TRUE(recorder.WaitFinished(1, 120000));
    EXPECT_NE(0, recorder.Finished().back().first);
    const std::vector<std::string> texts = recorder.Texts();
    const std::string lost = std::string(BoardModel().name) + " (" + pty + "): the link to the board was lost";
    const auto named = std::find_if(texts.begin(), texts.end(),
                                    [&](const std::string& t) { return t.find(lost) != std::string::npos; });
    const auto verdict = std::find(texts.begin(), texts.end(), "\n***    FAILED    ***\n");
    ASSERT_NE(verdict, texts.end()) << ::testing::PrintToString(texts);
    EXPECT_LT(named, verdict) << ::testing::PrintToString(texts);
    EXPECT_EQ(1, std::count_if(texts.begin(), texts.end(),
                               [&](const std::string& t) { return t.find(lost) != std::string::npos; }));
}

INSTANTIATE_TEST_SUITE_P(CommandsAndReadings, SilentDuringATest,
                         ::testing::Values(SilentStatement{kQtx80, "Command", "SET_SUPPLY [1] = OFF;"},
                                           SilentStatement{kQtx80, "Reading", "TEST_ANALOG [1] EXPECT < 100000;"},
                                           SilentStatement{kQtx60, "Command", "SET_SUPPLY [1] = OFF;"},
                                           SilentStatement{kQtx50, "Command", "SET_SUPPLY [1] = OFF;"},
                                           SilentStatement{kQtx50, "Reading", "TEST_ANALOG [1] EXPECT < 100000;"},
                                           SilentStatement{kQtx21, "Command", "SET_SUPPLY [101] = OFF;"},
                                           SilentStatement{kQtx21, "Reading", "TEST_ANALOG [101] EXPECT < 100000;"},
                                           SilentStatement{kQtx21, "ReadingWhileIdentifying",
                                                           "TEST_ANALOG [101] EXPECT < 100000;", true}),
                         StatementName);

}  // namespace
}  // namespace calvex::test
