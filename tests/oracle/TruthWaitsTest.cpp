// The truth's rule that a WAITWHILE ends on its condition, on one wait: a
// reading that misses its limits ends it, one that meets them holds it, and
// a reading that failed has no value: it ends the wait and the run, which
// fails with nothing judged after it. A wait held by its condition runs its
// whole time-out. And wherever a reading failed, the
// run cannot have PASSED.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Truth.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr int kWaitLine = 24;
constexpr int kPassed = 0;
constexpr int kFailed = 1;

constexpr char kMet[] = "<  100> ( 24) TEST_ANALOG[1]\tInput = 100 mV, Success = 1";
constexpr char kMissed[] = "<  100> ( 24) TEST_ANALOG[1]\tInput = 900 mV, Success = 0";
constexpr char kNoReply[] = "<  150> ( 24) TEST_ANALOG[1]\tInput = -1 mV";
constexpr char kHeld[] = "<  160> ( 24) WAITWHILE (100)\tWaitCondition = true, Abort = 0, Loop time = 110";
constexpr char kHeldShort[] = "<  150> ( 24) WAITWHILE (100)\tWaitCondition = true, Abort = 0, Loop time = 99";
constexpr char kEnded[] = "<  160> ( 24) WAITWHILE (100)\tWaitCondition = false, Abort = 0, Loop time = 90";
constexpr char kJudgedAfter[] = "<  170> ( 25) TEST_DIGITAL[1..8]\tInput = 165, Success = 1";

// What the wait rule says, and nothing the other rules say.
const char* const kWaitFindings[] = {"ended its wait against its reading", "held its wait on a reading that failed",
                                     "PASSED after a wait's reading failed", "ran after its wait's reading failed",
                                     "held its wait short of its time-out"};

struct WaitCase {
    const char* name;
    std::vector<const char*> polls;  // the wait's readings, in order
    const char* end;                 // its closing line
    int result;
    bool judgedAfter;     // a statement after the wait logged its verdict
    const char* finding;  // nullptr: the wait rule finds nothing
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

const WaitCase kCases[] = {
    {"MissedReadingEndsIt", {kMet, kMissed}, kEnded, kPassed, true, nullptr},
    {"MetReadingHoldsItTillItsTimeOut", {kMet, kMet}, kHeld, kFailed, false, nullptr},
    {"MetReadingEndsIt", {kMet}, kEnded, kPassed, true, kWaitFindings[0]},
    {"MissedReadingHoldsIt", {kMissed}, kHeld, kFailed, false, kWaitFindings[0]},
    {"MetReadingHoldsItShortOfItsTimeOut", {kMet, kMet}, kHeldShort, kFailed, false, kWaitFindings[4]},
    {"NoReplyEndsItAndTheRun", {kMet, kNoReply}, kEnded, kFailed, false, nullptr},
    {"NoReplyHoldsIt", {kMet, kNoReply}, kHeld, kFailed, false, kWaitFindings[1]},
    {"NoReplyThenTheRunPasses", {kMet, kNoReply}, kEnded, kPassed, false, kWaitFindings[2]},
    {"NoReplyThenTheScriptGoesOn", {kMet, kNoReply}, kEnded, kFailed, true, kWaitFindings[3]},
};

std::vector<std::string> WaitFindings(const std::vector<std::string>& findings) {
    std::vector<std::string> wait;
    for (const std::string& finding : findings)
        for (const char* text : kWaitFindings)
            if (finding.find(text) != std::string::npos) wait.push_back(finding);
    return wait;
}

class TruthWaits : public ::testing::TestWithParam<WaitCase> {};

// Each line at the time its engine's clock shows.
LogLine At(const char* text, Clock::time_point start) {
    return {text, 2, "", start + std::chrono::milliseconds(std::stoi(std::string(text + 1)))};
}

TEST_P(TruthWaits, AWaitEndsOnItsReadingAndAFailedOneEndsTheRun) {
    const WaitCase& c = GetParam();
    const Clock::time_point start = Clock::now();
    RunRecord run;
    run.lines.push_back(At("<   50> ( 24) WAITWHILE (100)", start));
    for (const char* poll : c.polls) run.lines.push_back(At(poll, start));
    run.lines.push_back(At(c.end, start));
    if (c.judgedAfter) run.lines.push_back(At(kJudgedAfter, start));
    run.result = c.result;
    run.limits[kWaitLine] = Limit{"<", 500, 0, true};
    const std::vector<std::string> found = WaitFindings(Truth(Layout{}).Findings(run));
    if (c.finding) {
        EXPECT_THAT(found, Contains(HasSubstr(c.finding)));
    } else {
        EXPECT_THAT(found, IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Waits, TruthWaits, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// A wait held by its condition runs its whole time-out by the host's
// clock, whatever time it logs: a wait whose lines came 40 ms apart did not
// run its 100 ms, though it logs 110. The same lines 110 ms apart are none.
TEST(TruthWaitTime, AHeldWaitRunsItsTimeOutBetweenItsLines) {
    const auto findings = [](int endMs) {
        const Clock::time_point start = Clock::now();
        const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
        RunRecord run;
        run.lines.push_back({"<   50> ( 24) WAITWHILE (100)", 2, "", at(0)});
        run.lines.push_back({kMet, 2, "", at(endMs / 2)});
        run.lines.push_back({kHeld, 2, "", at(endMs)});
        run.result = kFailed;
        run.limits[kWaitLine] = Limit{"<", 500, 0, true};
        return WaitFindings(Truth(Layout{}).Findings(run));
    };
    EXPECT_THAT(findings(40), Contains(HasSubstr(kWaitFindings[4])));
    EXPECT_THAT(findings(110), IsEmpty());
}

// A failed reading outside any wait logs its code, not "Success = 0": a run
// that PASSED after it is a finding; the same lines in a FAILED run, and a
// PASSED run whose reading answered, are none.
TEST(TruthVerdict, NoRunPassesAfterAReadingFailed) {
    constexpr char kFinding[] = "PASSED after a failure was logged";
    const auto findings = [](const char* reading, int result) {
        RunRecord run;
        run.lines.push_back({reading, 2, ""});
        run.result = result;
        return Truth(Layout{}).Findings(run);
    };
    EXPECT_THAT(findings(kNoReply, kPassed), Contains(HasSubstr(kFinding)));
    EXPECT_THAT(findings(kNoReply, kFailed), Not(Contains(HasSubstr(kFinding))));
    EXPECT_THAT(findings(kMet, kPassed), Not(Contains(HasSubstr(kFinding))));
}

}  // namespace
}  // namespace calvex::test
