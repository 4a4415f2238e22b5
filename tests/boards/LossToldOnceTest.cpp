// A lost link is told once per run, on every model's simulated board: the
// board is killed (its pseudo-terminal or connection closes, so the host's
// writes fail too) or falls silent as the second of three tests starts;
// the second and third tests send stimuli that wait for nothing, so the
// failed writes and the last test's verdict each meet the loss again.
// Beside them, the same run on a board that answers names no head.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "CardModel.h"
#include "Qtx50Model.h"
#include "Qtx60Model.h"
#include "Qtx80Model.h"
#include "Qtx80eModel.h"
#include "Qtx80uModel.h"
#include "ScriptFixture.h"
#include "SimBoard.h"
#include "SimBoardEntry.h"
#include "UsbOverPty.h"

namespace calvex::test {
namespace {

constexpr int32_t kQtx50Code = 80;  // its packets carry no checksum byte
constexpr char kLost[] = "the link to the board was lost";

struct Model {
    const char* name;
    int32_t code;
    int32_t connection;
    bool tcp;
    std::function<std::unique_ptr<qtxsim::SimModel>()> make;
    const char* group;  // the group a stimulus sets
};

const Model kModels[] = {
    {"QTX80", 1, ConnectionComPort, false, [] { return std::make_unique<qtxsim::Qtx80Model>(); }, "1"},
    {"QTX80E", 5, ConnectionNetwork, true, [] { return std::make_unique<qtxsim::Qtx80eModel>(); }, "1"},
    {"QTX80U", 7, ConnectionComPort, false, [] { return std::make_unique<qtxsim::Qtx80uModel>(); }, "1"},
    {"QTX60", 4, ConnectionComPort, false, [] { return std::make_unique<qtxsim::Qtx60Model>(); }, "1"},
    {"QTX50", kQtx50Code, ConnectionFtdiUsb, false, [] { return std::make_unique<qtxsim::Qtx50Model>(); }, "1"},
    {"QTX21", 8, ConnectionFtdiUsb, false, [] { return std::make_unique<qtxsim::CardModel>(1); }, "101"},
};

enum class Loss { None, Killed, Silenced };

struct Way {
    const char* name;
    Loss loss;
    size_t told;  // lines naming the lost link in the run's log
};

const Way kWays[] = {
    {"Answering", Loss::None, 0},
    {"Killed", Loss::Killed, 1},
    {"Silenced", Loss::Silenced, 1},
};

using Case = std::tuple<Model, Way>;

class LossToldOnce : public ScriptFixture, public ::testing::WithParamInterface<Case> {
protected:
    LossToldOnce() : board(Board().make(), Board().code != kQtx50Code) {}
    static const Model& Board() { return std::get<0>(GetParam()); }
    static const Way& Lost() { return std::get<1>(GetParam()); }

    void ConfigureBoard(TesterConfigEntry& entry) override {
        AttachSimBoard(entry, board, Board().code, Board().connection, Board().tcp);
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
    }
    void TearDown() override {
        recorder.SetScriptStatusHook(nullptr);
        ScriptFixture::TearDown();
    }

    // On the executer as the second test starts: the board is lost, and the
    // test goes on once the host has named it.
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

    UsbOverPty usb;
    qtxsim::SimBoard board;
};

TEST_P(LossToldOnce, InTheRunsLog) {
    const std::u16string scripts16[] = {Stimulus("first.tdl", 5), Stimulus("lost.tdl", 10), Stimulus("last.tdl", 5)};
    const char16_t* scripts[] = {scripts16[0].c_str(), scripts16[1].c_str(), scripts16[2].c_str()};
    recorder.SetScriptStatusHook([&](int index, int status) {
        if (index == 1 && status == VelScriptStarted) LoseBoard();
    });
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 3, 0, 0));
    ASSERT_TRUE(recorder.WaitFinished(1, 120000));
    const int result = recorder.Finished().back().first;
    EXPECT_THAT(LinesWith(kLost), ::testing::SizeIs(Lost().told)) << ::testing::PrintToString(LinesWith(""));
    EXPECT_EQ(Lost().loss == Loss::None, result == 0) << "the run's result: " << result;
    EXPECT_EQ(Lost().loss == Loss::None, !LinesWith("All tests PASSED").empty());
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryModel, LossToldOnce,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kWays)), CaseName);

}  // namespace
}  // namespace calvex::test
