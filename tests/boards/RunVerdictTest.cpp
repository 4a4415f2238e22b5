// A verdict covers what the run sent: a run whose last statements are
// stimuli that wait for nothing passes only once the board answered a
// packet sent after them. Each model's simulated board falls silent after
// the run's first line, 200 ms before the stimuli end the run, or right
// after it answered the last stimulus itself; beside them, the same run on
// a board that answers passes.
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

// When the board stops answering.
enum class Silence { Never, AfterFirstLine, AfterLastStimulus };

struct Case {
    const char* name;
    int32_t code;
    int32_t connection;
    std::function<std::unique_ptr<qtxsim::SimModel>()> make;
    std::string stimuli;  // stimuli that queue their packets and return
    Silence silence;
};

const char* SilenceName(Silence silence) {
    switch (silence) {
    case Silence::Never: return "AnsweringBoard";
    case Silence::AfterFirstLine: return "SilentBoard";
    case Silence::AfterLastStimulus: return "BoardSilentAfterTheLastStimulus";
    }
    return "";
}
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.name) + SilenceName(info.param.silence);
}
void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " " << SilenceName(c.silence); }

// The last stimulus sets the analog output, whose packet is the only 'd'.
const char kQtx80Stimuli[] = "SET_DIGITAL [GROUP 1, BIT 1 .. 8] = 165;\nSET_ANALOG [1] = 1234;";
const char kCardStimuli[] = "SET_DIGITAL [GROUP 101, BIT 1 .. 4] = 5;\nSET_ANALOG [101] = 1234;";
constexpr uint8_t kAnalogOutput = 'd';

Case Qtx80(Silence silence) {
    return {"QTX80B",      1,      ConnectionComPort, [] { return std::make_unique<qtxsim::Qtx80Model>(); },
            kQtx80Stimuli, silence};
}
// A Jigbox fixture of one card.
Case Qtx21(Silence silence) {
    return {"QTX21",      8,      ConnectionFtdiUsb, [] { return std::make_unique<qtxsim::CardModel>(1); },
            kCardStimuli, silence};
}

class RunVerdict : public ScriptFixture, public ::testing::WithParamInterface<Case> {
protected:
    // The board falls silent once the run's first line is logged, or once
    // it answered the last stimulus.
    RunVerdict() : board(GetParam().make(), true) {
        recorder.SetLineHook([this](const std::string& line) {
            if (GetParam().silence == Silence::AfterFirstLine && line == "go") board.SetSilent(true);
        });
        board.SetObserver([this](const qtxsim::ReceivedPacket& p) {
            if (GetParam().silence == Silence::AfterLastStimulus && !p.bytes.empty() && p.bytes[0] == kAnalogOutput)
                board.SetSilent(true);
        });
    }
    ~RunVerdict() override { board.SetObserver(nullptr); }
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
    if (GetParam().silence != Silence::Never) {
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
                         ::testing::Values(Qtx80(Silence::AfterFirstLine), Qtx80(Silence::AfterLastStimulus),
                                           Qtx80(Silence::Never), Qtx21(Silence::AfterFirstLine),
                                           Qtx21(Silence::AfterLastStimulus), Qtx21(Silence::Never)),
                         CaseName);

}  // namespace
}  // namespace calvex::test
