// A host stall fails no board that answered: a statement's wait whose
// deadline passed while the host was stopped, the board's answers waiting
// on the link, first takes what arrived and then judges. The stall is the
// drivers' clock moved on by 1 or 2 s while no reply is handled; beside
// each stalled row, the same statement on a board that really went silent
// still times out and names the head. Every model's kind of wait: a
// command's acknowledgement and a fresh reading. Once the link holds
// nothing, the wait judges: a reply the board sends after that is not its.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PlayedBoardRig.h"
#include "Qtx50Model.h"
#include "Qtx80Model.h"
#include "qtx50/Qtx50.h"
#include "qtx80/Qtx80.h"

namespace calvex::test {
namespace {

constexpr char kStallFailed[] = "a host stall failed a board that answered";

struct Statement {
    const char* what;
    std::function<ThwError_t(TQtxDriver&)> run;
};

struct Model {
    const char* name;
    PlayedModel played;
    int32_t first;  // the model's first supply and analog input
};

ThwError_t ReadingStatus(TReading reading) { return reading.status; }

Statement FreshReadingOf(int32_t first) {
    return {"fresh analog reading",
            [first](TQtxDriver& d) { return ReadingStatus(d.TestAnalog(first, TSample::Fresh)); }};
}

std::vector<Statement> StatementsOn(int32_t first) {
    return {
        {"supply switched on", [first](TQtxDriver& d) { return d.SetSupply(first, true, true); }},
        FreshReadingOf(first),
    };
}

void PrintTo(const Model& model, std::ostream* os) { *os << model.name; }

const Model kModels[] = {
    {"QTX80", LetteredPlayed<TQtx80, qtxsim::Qtx80Model>(), 1},
    {"QTX50", LetteredPlayed<TQtx50, qtxsim::Qtx50Model>(), 1},
    {"QTX21", Qtx21Played(), 101},
};

// How long the host stood still, and whether the board answered meanwhile.
struct Stall {
    const char* what;
    uint32_t ms;
    bool boardAnswers;
};

const Stall kStalls[] = {
    {"host stopped 1 s, board answering", 1000, true},
    {"host stopped 2 s, board answering", 2000, true},
    {"host stopped 1 s, board gone silent", 1000, false},
    {"host stopped 2 s, board gone silent", 2000, false},
};

class HostStall : public PlayedBoardRig, public ::testing::WithParamInterface<Model> {
protected:
    // A wait's own time-out stands for the deadline the stall passed.
    static constexpr uint32_t kQuickWaitMs = 20;
    HostStall() : PlayedBoardRig(kQuickWaitMs) {}

    // The board answered before the stall; then the host stops for `stall`
    // and the statement runs as it resumes.
    ThwError_t RunAfter(const Stall& stall, const Statement& statement) {
        Start(GetParam().played);
        link->Advance(stall.ms);
        link->SetSilent(!stall.boardAnswers);
        link->SetStalled(true);
        return statement.run(*driver);
    }
};

TEST_P(HostStall, FailsNoBoardThatAnsweredAndStillNamesASilentOne) {
    for (const Statement& statement : StatementsOn(GetParam().first)) {
        for (const Stall& stall : kStalls) {
            SCOPED_TRACE(std::string(statement.what) + ", " + stall.what);
            const ThwError_t result = RunAfter(stall, statement);
            if (stall.boardAnswers) {
                EXPECT_EQ(kHwOk, result) << kStallFailed;
                EXPECT_TRUE(told.heads.empty()) << kStallFailed;
            } else {
                EXPECT_EQ(kHwNoReply, result) << "a silent board answered";
                EXPECT_EQ(std::vector<std::u16string>{driver->HeadName()}, told.heads) << "the silent head is named";
            }
            driver.reset();
        }
    }
}

// A board that resumes only once the stalled host's wait found nothing on
// the link: its reply came after the wait's deadline and after what was on
// the way was handed over, so the reading times out rather than waiting on.
// (A command's next try would be answered: the reading alone tries once.)
TEST_P(HostStall, AWaitEndsOnceTheLinkHoldsNothing) {
    Start(GetParam().played);
    link->Advance(1000);
    link->SetSilentUntilDrained();
    link->SetStalled(true);
    EXPECT_EQ(kHwNoReply, FreshReadingOf(GetParam().first).run(*driver))
        << "a wait took a reply the board sent after the link drained";
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfWait, HostStall, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
