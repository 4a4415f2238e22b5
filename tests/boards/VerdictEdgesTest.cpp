// The run's verdict at the run's edges, on every model's simulated board:
// the board falls silent just before the last stimulus or just after it,
// or its replies come 150 ms late in order while it answers all along.
// A run that ends on stimuli passes only when the board answered after
// them; a late board that answers is no failure. Each row's time from its
// last line to the run's end is printed: the verdict's own wait.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>

#include "ScriptFixture.h"
#include "SimBoard.h"
#include "SimBoardEntry.h"
#include "SimBoardModels.h"
#include "UsbOverPty.h"

namespace calvex::test {
namespace {

constexpr char kPassedUnanswered[] = "the run passed although the board did not answer after its last stimulus";
constexpr char kLateFailed[] = "a board that answered late failed the run";

const SimBoardModel kModels[] = {kQtx80, kQtx80e, kQtx80u, kQtx60, kQtx21};

enum class Fault { None, SilentBeforeLastStimulus, SilentAfterLastStimulus, RepliesLate };

struct Edge {
    const char* name;
    Fault fault;
    bool passes;
};

const Edge kEdges[] = {
    {"Answering", Fault::None, true},
    {"SilentBeforeLastStimulus", Fault::SilentBeforeLastStimulus, false},
    {"SilentAfterLastStimulus", Fault::SilentAfterLastStimulus, false},
    {"RepliesLate150ms", Fault::RepliesLate, true},
};

using Case = std::tuple<SimBoardModel, Edge>;

class VerdictEdges : public ScriptFixture, public ::testing::WithParamInterface<Case> {
protected:
    VerdictEdges() : board(Board().make(), Board().checksum) {
        recorder.SetLineHook([this](const std::string& line) { OnLine(line); });
    }
    static const SimBoardModel& Board() { return std::get<0>(GetParam()); }
    static const Edge& At() { return std::get<1>(GetParam()); }

    void OnLine(const std::string& line) {
        const Fault fault = At().fault;
        if (line == "go" && fault == Fault::SilentBeforeLastStimulus) board.SetSilent(true);
        if (line == "go" && fault == Fault::RepliesLate) board.DelayReplies(1000000, 150);
        if (line == "last") {
            lastLine = std::chrono::steady_clock::now();
            if (fault == Fault::SilentAfterLastStimulus) board.SetSilent(true);
        }
    }
    void ConfigureBoard(TesterConfigEntry& entry) override {
        AttachSimBoard(entry, board, Board().code, Board().connection, OverTcp(Board()));
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
    }
    std::string Script() const {
        const std::string set = std::string("SET_DIGITAL [GROUP ") + Board().group + ", BIT 1 .. 4] = ";
        return "LOG \"go\";\nWAITMS 200;\n" + set + "5;\n" + set + "10;\nLOG \"last\";\n";
    }

    UsbOverPty usb;
    qtxsim::SimBoard board;
    std::chrono::steady_clock::time_point lastLine;
};

TEST_P(VerdictEdges, PassesOnlyWhenTheBoardAnsweredAfterTheLastStimulus) {
    const int result = Run(Script());
    const auto verdictMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastLine).count();
    if (lastLine != std::chrono::steady_clock::time_point{})
        std::cout << "[ verdict ] " << Board().name << " " << At().name << ": " << verdictMs
                  << " ms after the last line\n";
    const bool passed = !LinesWith("All tests PASSED").empty();
    if (At().passes) {
        EXPECT_EQ(0, result) << kLateFailed << "; the log:\n" << ::testing::PrintToString(LinesWith(""));
        EXPECT_TRUE(passed) << kLateFailed;
    } else {
        EXPECT_NE(0, result) << kPassedUnanswered;
        EXPECT_FALSE(passed) << kPassedUnanswered;
        EXPECT_THAT(LinesWith("the link to the board was lost"), ::testing::SizeIs(1)) << "the silent head is named";
    }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryModel, VerdictEdges,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kEdges)), CaseName);
INSTANTIATE_TEST_SUITE_P(Qtx50, VerdictEdges,
                         ::testing::Combine(::testing::Values(kQtx50), ::testing::ValuesIn(kEdges)), CaseName);

}  // namespace
}  // namespace calvex::test
