// A verdict covers what the run sent: a run whose last statements are
// stimuli that wait for nothing passes only once the board answered a
// packet sent after them. Each model's simulated board falls silent after
// the run's first line, 200 ms before the stimuli end the run; beside it,
// the same run on a board that answers passes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "CardModel.h"
#include "Qtx80Model.h"
#include "ScriptFixture.h"
#include "SimBoard.h"
#include "UsbOverPty.h"

namespace calvex::test {
namespace {

constexpr char kPassedUnanswered[] = "the run passed although the board did not answer after its last stimulus";

struct Case {
    const char* name;
    int32_t code;
    int32_t connection;
    std::function<std::unique_ptr<qtxsim::SimModel>()> make;
    std::string stimuli;  // stimuli that queue their packets and return
    bool silent;          // the board stops answering after the first line
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.name) + (info.param.silent ? "SilentBoard" : "AnsweringBoard");
}
void PrintTo(const Case& c, std::ostream* os) { *os << c.name << (c.silent ? " silent" : " answering"); }

const char kQtx80Stimuli[] = "SET_DIGITAL [GROUP 1, BIT 1 .. 8] = 165;\nSET_ANALOG [1] = 1234;";
const char kCardStimuli[] = "SET_DIGITAL [GROUP 101, BIT 1 .. 4] = 5;\nSET_ANALOG [101] = 1234;";

Case Qtx80(bool silent) {
    return {"QTX80B",      1,     ConnectionComPort, [] { return std::make_unique<qtxsim::Qtx80Model>(); },
            kQtx80Stimuli, silent};
}
// A Jigbox fixture of one card.
Case Qtx21(bool silent) {
    return {"QTX21", 8, ConnectionFtdiUsb, [] { return std::make_unique<qtxsim::CardModel>(1); }, kCardStimuli, silent};
}

class RunVerdict : public ScriptFixture, public ::testing::WithParamInterface<Case> {
protected:
    // The board falls silent once the run's first line is logged.
    RunVerdict() : board(GetParam().make(), true) {
        recorder.SetLineHook([this](const std::string& line) {
            if (GetParam().silent && line == "go") board.SetSilent(true);
        });
    }
    void ConfigureBoard(TesterConfigEntry& entry) override {
        pty = board.OpenPty();
        ASSERT_FALSE(pty.empty());
        entry.boardType = GetParam().code;
        entry.connectionKind = GetParam().connection;
        platform::CopyTerminated(entry.address, 100, platform::ToUtf16(pty));
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
    }
    std::string LostLine() const {
        return std::string(GetParam().name) + " (" + pty + "): the link to the board was lost";
    }

    UsbOverPty usb;
    qtxsim::SimBoard board;
    std::string pty;
};

TEST_P(RunVerdict, EndsPassedOnlyWhenTheBoardAnsweredAfterTheLastStimulus) {
    const int result = Run("LOG \"go\";\nWAITMS 200;\n" + GetParam().stimuli);
    const bool passed = !LinesWith("All tests PASSED").empty();
    if (GetParam().silent) {
        EXPECT_NE(0, result) << kPassedUnanswered;
        EXPECT_FALSE(passed) << kPassedUnanswered;
        EXPECT_THAT(LinesWith(LostLine()), ::testing::SizeIs(1)) << "the silent head is named once";
    } else {
        EXPECT_EQ(0, result) << "a board that answered failed the run";
        EXPECT_TRUE(passed);
        EXPECT_THAT(LinesWith("Test head "), ::testing::IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(LetteredAndCard, RunVerdict,
                         ::testing::Values(Qtx80(true), Qtx80(false), Qtx21(true), Qtx21(false)), CaseName);

}  // namespace
}  // namespace calvex::test
