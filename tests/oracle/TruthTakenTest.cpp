// The truth's rule that a change whose packet the board answers was taken by
// the board before its line, on a single statement: a packet that came
// while the board was silent or after the line does not count; a value the
// board held already does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

constexpr char kNotTaken[] = "before the board took it";
constexpr int kLineMs = 100;  // when the statement's line comes, after the one before it
constexpr int kBeforeTheRun = -1;

struct TakenCase {
    const char* name;
    bool cyclic;       // the board takes its numbers with the poll
    const char* line;  // the statement's line, after its time and script line
    uint8_t letter;    // the packet that carries the value 2000
    int packetMs;      // when the board received it (kBeforeTheRun: before the run)
    bool taken;        // false: the board was silent then
    bool finding;
};

void PrintTo(const TakenCase& c, std::ostream* os) { *os << c.name; }

constexpr char kGroup[] = "CONFIG_DIGITAL_GROUP[1] = 2000 mV\tSuccess = 1";
constexpr char kAnalog[] = "SET_ANALOG[1] = 2000 mV\tSuccess = 1";

const TakenCase kCases[] = {
    {"GroupTakenWhileItRan", true, kGroup, 'Q', 50, true, false},
    {"GroupSentToASilentBoard", true, kGroup, 'Q', 50, false, true},
    {"GroupTakenAfterItsLine", true, kGroup, 'Q', 150, true, true},
    {"GroupHeldBeforeTheRun", true, kGroup, 'Q', kBeforeTheRun, true, false},
    {"GroupOnABoardWithoutPollTakenWhileItRan", false, kGroup, 'Q', 50, true, false},
    {"GroupOnABoardWithoutPollSentToASilentBoard", false, kGroup, 'Q', 50, false, true},
    {"AnalogOnAPollingBoardTakenWhileItRan", true, kAnalog, 'T', 50, true, false},
    {"AnalogOnAPollingBoardSentToASilentBoard", true, kAnalog, 'T', 50, false, true},
    // Its driver sends the output without waiting for an answer.
    {"AnalogOnABoardWithoutPollSentToASilentBoard", false, kAnalog, 'T', 50, false, false},
};

// The value 2000 mV in the field at byte 1, in a packet long enough for
// every field of the layout.
qtxsim::Bytes Carrying(uint8_t letter) {
    qtxsim::Bytes packet(23, 0);
    packet[0] = letter;
    packet[1] = 2000 & 0xFF;
    packet[2] = 2000 >> 8;
    return packet;
}

class TruthTaken : public ::testing::TestWithParam<TakenCase> {};

TEST_P(TruthTaken, AnAnsweredChangeWasTakenBeforeItsLine) {
    const TakenCase& c = GetParam();
    Layout layout{{'Q', 1, 2}, {'R', 1, 2}, {}, {'T', 1, 2}, {'T', 21, 1}};
    layout.cyclic = c.cyclic;
    const Clock::time_point start = Clock::now();
    RunRecord run;
    run.lines.push_back({"<    0> (  1) WAITMS 0 ms", 2, "", start});
    run.lines.push_back({std::string("<  100> (  2) ") + c.line, 2, "", start + std::chrono::milliseconds(kLineMs)});
    const qtxsim::ReceivedPacket packet{Carrying(c.letter), start + std::chrono::milliseconds(c.packetMs), false,
                                        c.taken};
    (c.packetMs == kBeforeTheRun ? run.earlier : run.packets).push_back(packet);
    const std::vector<std::string> findings = Truth(layout).Findings(run);
    if (c.finding) {
        EXPECT_THAT(findings, Contains(HasSubstr(kNotTaken)));
    } else {
        EXPECT_THAT(findings, Not(Contains(HasSubstr(kNotTaken))));
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, TruthTaken, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TakenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
