// The truth's rule that a reading logs a value a reply of the board
// carried, judged with the time rules on a single reading of a board that
// reports its first input every poll: a board numbered from 1 or, as a
// Jigbox card, from 101; one that falls silent before the reading, or
// after the reading took its value while the host held its key-value
// report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "Truth.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kNotCarried[] = "a value no reply of the board carried";
constexpr int kPollMs = 40;
constexpr int kFirstPollMs = -400;  // the board's replies from before the reading on
constexpr uint8_t kReport = 'i';
constexpr int kNone = -1;

struct RepliedCase {
    const char* name;
    int64_t firstInput;  // the number the board's inputs start from
    int64_t logged;      // the value the reading's line logs
    int startMs;         // when the reading began: the line before it
    int silentMs;        // the board answers no poll from then on
    int reportMs;        // when the host took its key-value report (kNone: none)
    int loggedReplyMs;   // when a reply carried the logged value (kNone: none)
    int lineMs;          // when its line came
    bool finding;
};

void PrintTo(const RepliedCase& c, std::ostream* os) { *os << c.name; }

constexpr int64_t kCarried = 1;  // what every reply reports

const RepliedCase kCases[] = {
    {"ARepliedValue", 1, kCarried, 0, 1000, kNone, kNone, 300, false},
    {"AValueNoReplyCarried", 1, kCarried + 1, 0, 1000, kNone, kNone, 300, true},
    {"AValueLoggedLongAfterTheBoardFellSilent", 1, kCarried, 0, 0, kNone, kNone, 300, true},
    {"ACardsRepliedValue", 101, kCarried, 0, 1000, kNone, kNone, 300, false},
    {"ACardsValueNoReplyCarried", 101, kCarried + 1, 0, 1000, kNone, kNone, 300, true},
    // A sample at hand: the line follows its start before the next poll.
    {"ACardsSampleAtHand", 101, kCarried, 5, 1000, kNone, kNone, 6, false},
    {"ACardsValueLoggedLongAfterTheCardFellSilent", 101, kCarried, 0, 0, kNone, kNone, 300, true},
    // The host holds the report while the board stops answering.
    {"AValueTakenBeforeTheHostHeldItsReport", 1, kCarried, 5, 6, 7, kNone, 300, false},
    {"ACardsValueTakenBeforeTheHostHeldItsReport", 101, kCarried, 5, 6, 7, kNone, 300, false},
    {"AReportLongAfterTheBoardFellSilent", 1, kCarried, 0, 0, 290, kNone, 300, true},
    {"ACardsReportLongAfterTheCardFellSilent", 101, kCarried, 0, 0, 290, kNone, 300, true},
    // The value reported is the one the reading had before the report.
    {"AValueCarriedBeforeTheReport", 1, kCarried + 1, 5, 1000, 9, 8, 300, false},
    {"AValueCarriedOnlyAfterTheReport", 1, kCarried + 1, 5, 1000, 7, 8, 300, true},
};

// A reply {kReport, value} reports the board's first input, and only it.
InputDecoder FirstInputOnly(int64_t firstInput) {
    return [firstInput](Reading reading, int64_t first, int64_t last,
                        const qtxsim::Bytes& reply) -> std::optional<int64_t> {
        if (reading != Reading::Digital || first != firstInput || last != first) return std::nullopt;
        if (reply.size() != 2 || reply[0] != kReport) return std::nullopt;
        return reply[1];
    };
}

class TruthReplied : public ::testing::TestWithParam<RepliedCase> {};

TEST_P(TruthReplied, AReadingLogsAValueAReplyCarried) {
    const RepliedCase& c = GetParam();
    Layout layout;
    layout.sampled = FirstInputOnly(c.firstInput);
    layout.firstInput = c.firstInput;
    const Clock::time_point start = Clock::now();
    const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    RunRecord run;
    run.timeRules = true;
    run.lines.push_back({"<    0> (  1) WAITMS 0 ms", 2, "", at(c.startMs)});
    const std::string input = std::to_string(c.firstInput);
    run.lines.push_back({"<  300> (  2) TEST_DIGITAL[" + input + ".." + input +
                             "]\tInput = " + std::to_string(c.logged) + ", Success = 1",
                         2, "", at(c.lineMs)});
    for (int ms = kFirstPollMs; ms < c.silentMs; ms += kPollMs)
        run.handled.push_back({at(ms), {kReport}, {{kReport, static_cast<uint8_t>(kCarried)}}});
    if (c.reportMs != kNone) run.reports.push_back(at(c.reportMs));
    if (c.loggedReplyMs != kNone)
        run.handled.push_back({at(c.loggedReplyMs), {kReport}, {{kReport, static_cast<uint8_t>(c.logged)}}});
    // The board's record is in the order it handled the packets.
    std::sort(run.handled.begin(), run.handled.end(),
              [](const qtxsim::HandledPacket& a, const qtxsim::HandledPacket& b) { return a.time < b.time; });
    // Every reply reaches the host as the board gives it.
    for (const qtxsim::HandledPacket& h : run.handled)
        for (const qtxsim::Bytes& reply : h.replies) run.written.push_back({reply, h.time, h.time});
    const std::vector<std::string> findings = Truth(layout).Findings(run);
    if (c.finding) {
        EXPECT_THAT(findings, Contains(HasSubstr(kNotCarried)));
    } else {
        EXPECT_THAT(findings, Not(Contains(HasSubstr(kNotCarried))));
    }
}

INSTANTIATE_TEST_SUITE_P(Readings, TruthReplied, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RepliedCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace calvex::test
