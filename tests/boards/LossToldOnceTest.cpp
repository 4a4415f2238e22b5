// A lost link is told once per run, on every model's simulated board: the
// board is killed (its pseudo-terminal or connection closes, so the host's
// writes fail too) or falls silent as the first, the second or the last of
// three tests starts; the tests send stimuli that wait for nothing, so the
// failed writes and the last test's verdict each meet the loss again. The
// test that met the loss and every later one fail: their stimuli never
// reached the board. Beside them, the same run on a board that answers
// names no head and passes every test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ScriptFixture.h"
#include "SimBoard.h"
#include "SimBoardEntry.h"
#include "SimBoardModels.h"
#include "UsbOverPty.h"

namespace calvex::test {
namespace {

constexpr char kLost[] = "the link to the board was lost";

const SimBoardModel kModels[] = {kQtx80, kQtx80e, kQtx80u, kQtx60, kQtx50, kQtx21};

enum class Loss { None, Killed, Silenced };

struct Way {
    const char* name;
    Loss loss;
    size_t told;  // lines naming the lost link in the run's log
};

// The board that answers first, then the ways it is lost.
const Way kWays[] = {
    {"Answering", Loss::None, 0},
    {"Killed", Loss::Killed, 1},
    {"Silenced", Loss::Silenced, 1},
};

// The test as which the board is lost.
const int kLostAt[] = {0, 1, 2};
constexpr int kTests = 3;

using Case = std::tuple<SimBoardModel, Way, int>;

class LossToldOnce : public ScriptFixture, public ::testing::WithParamInterface<Case> {
protected:
    LossToldOnce() : board(Board().make(), Board().checksum) {}
    static const SimBoardModel& Board() { return std::get<0>(GetParam()); }
    static const Way& Lost() { return std::get<1>(GetParam()); }
    static int LostAt() { return std::get<2>(GetParam()); }

    void ConfigureBoard(TesterConfigEntry& entry) override {
        AttachSimBoard(entry, board, Board().code, Board().connection, OverTcp(Board()));
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
    }
    void TearDown() override {
        recorder.SetScriptStatusHook(nullptr);
        ScriptFixture::TearDown();
    }

    // On the executer as the test LostAt() starts: the board is lost, and
    // the test goes on once the host has named it.
    void LoseBoard() {
        if (Lost().loss == Loss::None) return;
        if (Lost().loss == Loss::Killed) board.Kill();
        if (Lost().loss == Loss::Silenced) board.SetSilent(true);
        ASSERT_TRUE(recorder.WaitForLine(kLost, 60000));
    }
    std::u16string Stimulus(const std::string& name, int value) {
        return platform::ToUtf16(Write(name, std::string("SET_DIGITAL [GROUP ") + Board().group +
                                                 ", BIT 1 .. 4] = " + std::to_string(value) + ";"));
    }

    // Each test's verdict as the host was told it, in the run's order.
    std::vector<int> Verdicts() {
        std::vector<int> verdicts;
        for (const auto& [index, status] : recorder.Statuses())
            if (status == VelScriptPassed || status == VelScriptFailed) verdicts.push_back(status);
        return verdicts;
    }
    static std::vector<int> Expected() {
        std::vector<int> verdicts;
        for (int i = 0; i < kTests; ++i)
            verdicts.push_back(Lost().loss != Loss::None && i >= LostAt() ? VelScriptFailed : VelScriptPassed);
        return verdicts;
    }

    UsbOverPty usb;
    qtxsim::SimBoard board;
};

TEST_P(LossToldOnce, InTheRunsLog) {
    const std::u16string scripts16[] = {Stimulus("first.tdl", 5), Stimulus("middle.tdl", 10), Stimulus("last.tdl", 5)};
    const char16_t* scripts[] = {scripts16[0].c_str(), scripts16[1].c_str(), scripts16[2].c_str()};
    recorder.SetScriptStatusHook([&](int index, int status) {
        if (index == LostAt() && status == VelScriptStarted) LoseBoard();
    });
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, kTests, 0, 0));
    ASSERT_TRUE(recorder.WaitFinished(1, 120000));
    const int result = recorder.Finished().back().first;
    EXPECT_THAT(LinesWith(kLost), ::testing::SizeIs(Lost().told)) << ::testing::PrintToString(LinesWith(""));
    EXPECT_EQ(Lost().loss == Loss::None, result == 0) << "the run's result: " << result;
    EXPECT_EQ(Lost().loss == Loss::None, !LinesWith("All tests PASSED").empty());
    EXPECT_THAT(Verdicts(), ::testing::ElementsAreArray(Expected()));
}

// The run after a run with a loss: a board that answers again passes every
// test and names no loss; a board still gone names its loss once in this
// run's log too, and fails every test.
class AfterALoss : public LossToldOnce {
protected:
    size_t Count(const std::string& part) { return LinesWith(part).size(); }
    int RunAll(const char16_t* const* scripts, size_t finished) {
        EXPECT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, kTests, 0, 0));
        EXPECT_TRUE(recorder.WaitFinished(finished, 120000));
        return recorder.Finished().back().first;
    }
};

TEST_P(AfterALoss, TheNextRunIsToldWhatIsTrueNow) {
    const std::u16string scripts16[] = {Stimulus("first.tdl", 5), Stimulus("middle.tdl", 10), Stimulus("last.tdl", 5)};
    const char16_t* scripts[] = {scripts16[0].c_str(), scripts16[1].c_str(), scripts16[2].c_str()};
    recorder.SetScriptStatusHook([&](int index, int status) {
        if (index == LostAt() && status == VelScriptStarted) LoseBoard();
    });
    ASSERT_NE(0, RunAll(scripts, 1));
    recorder.SetScriptStatusHook(nullptr);
    const bool answersAgain = Lost().loss == Loss::Silenced;
    if (answersAgain) {
        const size_t reports = recorder.Reports().size();
        board.SetSilent(false);
        ASSERT_TRUE(recorder.WaitForConnected(true, reports, 60000));
    }
    const size_t toldBefore = Count(kLost);
    const size_t statusesBefore = recorder.Statuses().size();
    const int result = RunAll(scripts, 2);
    EXPECT_EQ(Count(kLost) - toldBefore, answersAgain ? 0u : 1u) << ::testing::PrintToString(LinesWith(""));
    EXPECT_EQ(answersAgain, result == 0) << "the run's result: " << result;
    std::vector<int> verdicts;
    const auto statuses = recorder.Statuses();
    for (size_t i = statusesBefore; i < statuses.size(); ++i)
        if (statuses[i].second != VelScriptStarted) verdicts.push_back(statuses[i].second);
    EXPECT_THAT(verdicts, ::testing::Each(answersAgain ? VelScriptPassed : VelScriptFailed));
    EXPECT_THAT(verdicts, ::testing::SizeIs(kTests));
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name + "AtTest" +
           std::to_string(std::get<2>(info.param) + 1);
}

INSTANTIATE_TEST_SUITE_P(EveryModel, LossToldOnce,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kWays),
                                            ::testing::ValuesIn(kLostAt)),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(EveryModel, AfterALoss,
                         ::testing::Combine(::testing::ValuesIn(kModels),
                                            ::testing::ValuesIn(std::begin(kWays) + 1, std::end(kWays)),
                                            ::testing::Values(1)),
                         CaseName);

}  // namespace
}  // namespace calvex::test
