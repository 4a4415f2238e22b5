// The truth's rules on a reading that timed out, judged on one reading of
// a board whose wait is a second: its time-out comes only once the wait has
// run, unless the link was told lost before it, and not when a reply that
// reports its input reached the host within the wait, the wait counting
// no time the host stood still. A counter's line shows no value: the
// time-out's error after it tells it timed out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

constexpr char kEarly[] = "timed out before its wait ran out";
constexpr char kAnswered[] = "timed out though the board's reply reached the host within its wait";
constexpr std::chrono::milliseconds kWait{1000};
constexpr int kNone = -1;

constexpr char kCounterTimedOut[] = "<  300> (  2) TEST_COUNTER[1]\tSuccess = 0";
constexpr char kAnalogTimedOut[] = "<  300> (  2) TEST_ANALOG[1]\tInput = -1 mV";
constexpr char kTimeoutError[] = "A timeout occured while waiting on the tester hardware";
constexpr char kLinkLostLine[] =
    "Test head 1: the link to the board was lost during the test; what the test set on the board may be gone";

struct TimeOutCase {
    const char* name;
    const char* line;        // the reading's line
    bool lostBefore;         // the link was told lost before it
    int lineMs;              // when its line came, from the statement's start
    int replyMs;             // when a reply reporting its input reached the host (kNone: none)
    const char* finding;     // nullptr: neither finding
    int stopFromMs = kNone;  // the host stood still from then
    int stopMs = 0;          // for that long
};

void PrintTo(const TimeOutCase& c, std::ostream* os) { *os << c.name; }

const TimeOutCase kCases[] = {
    {"AnalogAfterItsWait", kAnalogTimedOut, false, 1005, kNone, nullptr},
    {"AnalogAnEighthIntoItsWait", kAnalogTimedOut, false, 125, kNone, kEarly},
    {"AnalogEarlyOnALostLink", kAnalogTimedOut, true, 125, kNone, nullptr},
    {"CounterAfterItsWait", kCounterTimedOut, false, 1005, kNone, nullptr},
    {"CounterAnEighthIntoItsWait", kCounterTimedOut, false, 125, kNone, kEarly},
    {"CounterEarlyOnALostLink", kCounterTimedOut, true, 125, kNone, nullptr},
    {"CounterAnsweredWithinItsWait", kCounterTimedOut, false, 1005, 500, kAnswered},
    {"CounterAnsweredAfterItsWait", kCounterTimedOut, false, 1005, 1100, nullptr},
    // The host stood still 1.5 s from 200 ms: the wait runs to 2.5 s.
    {"AnalogAnsweredAfterAHostStop", kAnalogTimedOut, false, 1700, 1750, kAnswered, 200, 1500},
    {"AnalogAnsweredAfterAHostStopAndItsWait", kAnalogTimedOut, false, 2600, 2550, nullptr, 200, 1500},
    {"AnalogAnsweredAfterAStopBeforeIt", kAnalogTimedOut, false, 1005, 1100, nullptr, -2000, 1500},
};

// A board with one input whose readings wait kWait.
Layout WaitingLayout() {
    Layout layout;
    layout.sampled = FirstInput;
    layout.readingWait = kWait;
    return layout;
}

class TruthTimeOut : public ::testing::TestWithParam<TimeOutCase> {};

TEST_P(TruthTimeOut, AReadingTimesOutOnlyOnceItsWaitRanInVain) {
    const TimeOutCase& c = GetParam();
    Layout layout = WaitingLayout();
    const Clock::time_point start = Clock::now();
    const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    RunRecord run;
    run.timeRules = true;
    if (c.lostBefore) run.lines.push_back({kLinkLostLine, 1, "", at(0)});
    run.lines.push_back({"<    0> (  1) WAITMS 0 ms", 2, "", at(0)});
    run.lines.push_back({c.line, 2, "", at(c.lineMs)});
    run.lines.push_back({kTimeoutError, 1, "", at(c.lineMs)});
    if (c.replyMs != kNone) {
        Replied(run, at(c.replyMs), at(c.replyMs));
    }
    if (c.stopFromMs != kNone) run.hostStops.push_back({at(c.stopFromMs), at(c.stopFromMs + c.stopMs)});
    const std::vector<std::string> findings = Truth(layout).Findings(run);
    for (const char* finding : {kEarly, kAnswered}) {
        if (c.finding == finding) {
            EXPECT_THAT(findings, Contains(HasSubstr(finding)));
        } else {
            EXPECT_THAT(findings, Not(Contains(HasSubstr(finding))));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Readings, TruthTimeOut, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TimeOutCase>& info) {
                             return std::string(info.param.name);
                         });

// Replies without a number (a late bound of 200 ms): a reply 500 ms late
// leaves the time-outs after it unjudged, but only in its own run: one
// of a run before this one's first line says nothing of this run's replies,
// and a reading that timed out though its reply came within its wait is a
// finding still.
TEST(TruthLateBound, OnlyALateReplyOfTheRunItselfLeavesItsTimeOutsUnjudged) {
    const auto findings = [](int lateMs) {
        Layout layout = WaitingLayout();
        layout.lateBound = std::chrono::milliseconds(200);
        const Clock::time_point start = Clock::now();
        const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
        RunRecord run;
        Replied(run, at(lateMs), at(lateMs + 500), {'s'}, {'s'});
        Replied(run, at(400), at(400));
        run.lines.push_back({"<    0> (  1) WAITMS 0 ms", 2, "", at(0)});
        run.lines.push_back({kAnalogTimedOut, 2, "", at(1005)});
        run.lines.push_back({kTimeoutError, 1, "", at(1005)});
        return Truth(layout).Findings(run);
    };
    EXPECT_THAT(findings(-3000), Contains(HasSubstr(kAnswered)));
    EXPECT_THAT(findings(100), Not(Contains(HasSubstr(kAnswered))));
}

// A loss told early in a run stands only until the board answers again: a
// reading that timed out an eighth into its wait, long after the board
// answered since the notice, ended its wait early. The same reading while
// the board stayed silent since the notice is none.
TEST(TruthLostBefore, ALossTheBoardAnsweredSinceExcusesNoEarlyTimeOut) {
    const auto findings = [](bool answeredSince) {
        Layout layout = WaitingLayout();
        const Clock::time_point start = Clock::now();
        const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
        RunRecord run;
        run.lines.push_back({kLinkLostLine, 1, "", at(0)});
        for (int ms = 100; answeredSince && ms < 1900; ms += 40) {
            Replied(run, at(ms), at(ms), {'s'}, {'s'});
        }
        run.lines.push_back({"<    0> (  1) WAITMS 0 ms", 2, "", at(2000)});
        run.lines.push_back({kAnalogTimedOut, 2, "", at(2125)});
        run.lines.push_back({kTimeoutError, 1, "", at(2125)});
        return Truth(layout).Findings(run);
    };
    EXPECT_THAT(findings(true), Contains(HasSubstr(kEarly)));
    EXPECT_THAT(findings(false), Not(Contains(HasSubstr(kEarly))));
}

}  // namespace
}  // namespace calvex::test
