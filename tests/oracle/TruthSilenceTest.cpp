// The truth's rule on a reading that waited in vain on a silent board,
// judged on one reading of a board that reports every 40 ms: a board that
// took nothing, or one that took every packet while its replies were lost
// on the link, is silent to the host, and the reading names the lost link
// unless the link was told lost since the board was last heard. And a
// notice of a lost link names a board that fell silent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "OneInputReplies.h"
#include "Truth.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kNotNamed[] = "a silent board was not named";
constexpr int kPeriodMs = 40;

constexpr char kAnalogUnanswered[] = "<  300> (  2) TEST_ANALOG[1]\tInput = -1 mV";
constexpr char kLinkLostLine[] =
    "Test head 1: the link to the board was lost during the test; what the test set on the board may be gone";

// What the board did while the reading waited.
enum class Board { Answered, TookNothing, RepliesLost };

struct SilenceCase {
    const char* name;
    Board board;
    int lineMs;    // when the reading's line came, from the statement's start
    int namedMs;   // when the link was told lost (0: never)
    bool finding;  // the reading was not named
};

void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.name; }

const SilenceCase kCases[] = {
    {"AnsweredBoard", Board::Answered, 1005, 0, false},
    {"BoardThatTookNothing", Board::TookNothing, 1005, 0, true},
    {"BoardThatTookNothingNamed", Board::TookNothing, 1005, 500, false},
    {"RepliesLost", Board::RepliesLost, 1005, 0, true},
    {"RepliesLostNamed", Board::RepliesLost, 1005, 500, false},
    {"RepliesLostForLessThanThreePeriods", Board::RepliesLost, 100, 0, false},
};

class TruthSilence : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(TruthSilence, AReadingOnASilentBoardNamesTheLostLink) {
    const SilenceCase& c = GetParam();
    Layout layout;
    layout.sampled = FirstInput;
    const Clock::time_point start = Clock::now();
    const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    RunRecord run;
    run.timeRules = true;
    // The board answered every poll before the statement; while it waited,
    // as the case has it.
    for (int ms = -400; ms <= c.lineMs; ms += kPeriodMs) {
        const bool waiting = ms >= 0;
        if (waiting && c.board == Board::TookNothing) continue;
        run.handled.push_back({at(ms), {kReport}, {{kReport, 1}}});
        if (waiting && c.board == Board::RepliesLost) continue;
        run.written.push_back({{kReport, 1}, at(ms), at(ms)});
    }
    run.lines.push_back({"<    0> (  1) WAITMS 0 ms", 2, "", at(0)});
    if (c.namedMs != 0) run.lines.push_back({kLinkLostLine, 1, "", at(c.namedMs)});
    run.lines.push_back({kAnalogUnanswered, 2, "", at(c.lineMs)});
    const std::vector<std::string> findings = Truth(layout).Findings(run);
    if (c.finding) {
        EXPECT_THAT(findings, Contains(HasSubstr(kNotNamed)));
    } else {
        EXPECT_THAT(findings, Not(Contains(HasSubstr(kNotNamed))));
    }
}

INSTANTIATE_TEST_SUITE_P(Readings, TruthSilence, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SilenceCase>& info) {
                             return std::string(info.param.name);
                         });

// The notice at a run's end, after its last statement at 0 ms: the verdict
// waits the loss bound (440 ms) for the board, counting only the time the
// host ran, and a board silent since a loss bound is named at once. A
// board silent for half the bound that answers again within it was not
// lost, whatever it sent before the notice.
constexpr char kToldAnswered[] = "told the link lost at the run's end though the board answered";
constexpr int kAnswersThroughout = 100000;

struct NoticeCase {
    const char* name;
    int silentFromMs;  // the board's replies stop reaching the host
    int toldMs;        // the notice
    bool hostStopped;  // from 10 to 1000 ms
    bool finding;
    int answersAgainMs = 0;  // the board's replies reach the host again (0: never)
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

const NoticeCase kNotices[] = {
    {"AnsweringBoardNamedAtOnce", kAnswersThroughout, 40, false, true},
    {"AnsweringBoardNamedAfterTheBound", kAnswersThroughout, 460, false, false},
    {"LongSilentBoardNamedAtOnce", -500, 40, false, false},
    {"BoardSilentFromTheEndNamedAfterTheBound", 0, 450, false, false},
    {"AnsweringBoardNamedAfterAHostStop", kAnswersThroughout, 1040, true, true},
    {"AnsweringBoardNamedAfterAHostStopAndTheBound", kAnswersThroughout, 1480, true, false},
    {"BoardSilentFromTheEndNamedHalfwayAndAnsweringWithinTheBound", 0, 250, false, true, 300},
    {"BoardSilentFromTheEndNamedAfterTheBoundAndAnsweringLater", 0, 450, false, false, 500},
};

class TruthLossNotice : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(TruthLossNotice, TheLinkIsNamedLostOnlyAfterTheBoundOrASilence) {
    const NoticeCase& c = GetParam();
    Layout layout;
    layout.sampled = FirstInput;
    layout.lossBound = std::chrono::milliseconds(440);
    const Clock::time_point start = Clock::now();
    const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    RunRecord run;
    run.timeRules = true;
    if (c.hostStopped) run.hostStops.push_back({at(10), at(1000)});
    for (int ms = -1000; ms < std::min(c.silentFromMs, c.toldMs); ms += kPeriodMs) {
        Replied(run, at(ms), at(ms));
    }
    for (int ms = c.answersAgainMs; ms != 0 && ms < 1000; ms += kPeriodMs) {
        Replied(run, at(ms), at(ms));
    }
    run.lines.push_back({"<    0> (  1) WAITMS 0 ms", 2, "", at(0)});
    run.lines.push_back({kLinkLostLine, 1, "", at(c.toldMs)});
    run.result = 1;
    const std::vector<std::string> findings = Truth(layout).Findings(run);
    if (c.finding) {
        EXPECT_THAT(findings, Contains(HasSubstr(kToldAnswered)));
    } else {
        EXPECT_THAT(findings, Not(Contains(HasSubstr(kToldAnswered))));
    }
}

INSTANTIATE_TEST_SUITE_P(RunEnd, TruthLossNotice, ::testing::ValuesIn(kNotices),
                         [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

// Replies without a number (a late bound of 200 ms): one 500 ms late in a
// run before this one says nothing of this run's replies, so a board that
// answered throughout and was named lost at once at this run's end is a
// finding still; a late reply of this run leaves the notice unjudged.
TEST(TruthLossNoticeLateBound, OnlyALateReplyOfTheRunItselfLeavesTheNoticeUnjudged) {
    const auto findings = [](int lateMs) {
        Layout layout;
        layout.sampled = FirstInput;
        layout.lossBound = std::chrono::milliseconds(1100);
        layout.lateBound = std::chrono::milliseconds(200);
        const Clock::time_point start = Clock::now();
        const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
        RunRecord run;
        Replied(run, at(lateMs), at(lateMs + 500), {'s'}, {'s'});
        for (int ms = -1000; ms < 100; ms += kPeriodMs) {
            if (ms == lateMs) continue;
            Replied(run, at(ms), at(ms));
        }
        std::sort(run.handled.begin(), run.handled.end(),
                  [](const qtxsim::HandledPacket& a, const qtxsim::HandledPacket& b) { return a.time < b.time; });
        run.lines.push_back({"<    0> (  1) WAITMS 0 ms", 2, "", at(-1000)});
        run.lines.push_back({"<    0> (  2) WAITMS 0 ms", 2, "", at(0)});
        run.lines.push_back({kLinkLostLine, 1, "", at(100)});
        run.result = 1;
        return Truth(layout).Findings(run);
    };
    EXPECT_THAT(findings(-3000), Contains(HasSubstr(kToldAnswered)));
    EXPECT_THAT(findings(-600), Not(Contains(HasSubstr(kToldAnswered))));
}

}  // namespace
}  // namespace calvex::test
