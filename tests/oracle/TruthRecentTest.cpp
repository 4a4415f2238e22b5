// The truth's rule that a reading takes a sample no older than two of the
// board's report periods, on one reading: the period is the board's
// spacing of its polls, which a backlog the board took at once (its thread
// held while the host polled on) does not shorten. The sample must have
// reached the host before the reading's line: its report, not an
// acknowledgement the board sends behind it.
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

constexpr char kNotRecent[] = "did not sample recently";
constexpr int kStartMs = 700;  // the line before the reading's
constexpr int kLineMs = kStartMs + 10;

struct RecentCase {
    const char* name;
    std::vector<int> polls;  // when the board took each poll; poll k reports the value k
    int taken;               // the poll whose value the reading logs
    bool finding;
    int reportWrittenMs = -1;  // when the taken poll's report reached the host; -1: as the board took it
    int ackWrittenMs = -1;     // an acknowledgement behind that report, when it reached the host
};

void PrintTo(const RecentCase& c, std::ostream* os) { *os << c.name; }

// Polls 80 ms apart, a stop, then a backlog of six taken within 4 ms.
const std::vector<int> kWithBacklog = {0, 480, 560, 640, 1240, 1240, 1240, 1241, 1242, 1244};
const std::vector<int> kEvenly = {0, 80, 160, 240, 320, 400, 480, 560, 640};

const RecentCase kCases[] = {
    {"WithinTwoPeriods", kEvenly, 7, false},
    {"OlderThanTwoPeriods", kEvenly, 6, true},
    {"WithinTwoPeriodsBesideABacklog", kWithBacklog, 2, false},
    {"OlderThanTwoPeriodsBesideABacklog", kWithBacklog, 1, true},
    {"ReportBeforeTheLineItsAcknowledgementAfter", kEvenly, 8, false, -1, kLineMs + 5},
    {"ReportItselfAfterTheLine", kEvenly, 8, true, kLineMs + 5},
};

class TruthRecent : public ::testing::TestWithParam<RecentCase> {};

TEST_P(TruthRecent, AReadingTakesASampleNoOlderThanTwoReportPeriods) {
    const RecentCase& c = GetParam();
    Layout layout;
    layout.sampled = FirstInput;
    const Clock::time_point start = Clock::now();
    const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    RunRecord run;
    for (size_t k = 0; k < c.polls.size(); ++k) {
        const qtxsim::Bytes reply{kReport, static_cast<uint8_t>(k)};
        const bool taken = static_cast<int>(k) == c.taken;
        const int written = taken && c.reportWrittenMs >= 0 ? c.reportWrittenMs : c.polls[k];
        run.handled.push_back({at(c.polls[k]), {kReport}, {reply}});
        run.written.push_back({reply, at(c.polls[k]), at(written)});
        if (taken && c.ackWrittenMs >= 0) {
            run.handled.back().replies.push_back({'['});
            run.written.push_back({{'['}, at(c.polls[k]), at(c.ackWrittenMs)});
        }
    }
    run.lines.push_back({"<  700> (  1) WAITMS 0 ms", 2, "", at(kStartMs)});
    run.lines.push_back(
        {"<  710> (  2) TEST_ANALOG[1]\tInput = " + std::to_string(c.taken) + " mV, Success = 1", 2, "", at(kLineMs)});
    const std::vector<std::string> findings = Truth(layout).Findings(run);
    if (c.finding) {
        EXPECT_THAT(findings, Contains(HasSubstr(kNotRecent)));
    } else {
        EXPECT_THAT(findings, Not(Contains(HasSubstr(kNotRecent))));
    }
}

INSTANTIATE_TEST_SUITE_P(Readings, TruthRecent, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RecentCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
