// The truth's rules for the supply switch, on a few statements: SET_SUPPLY
// reached the board as logged, in the packet that names the script's supply;
// the QTX50's end switching its supplies off after the last line is no
// statement's; a board is named reset only once it started afresh.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Truth.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kNotReceived[] = "logged Success = 1, but the board received";
constexpr char kUnlogged[] = "that no statement logged";
constexpr char kNoRestart[] = "named a reset though the board never started afresh";

constexpr char kOn[] = "SET_SUPPLY[1] = -1\tSuccess = 1";
constexpr char kOff[] = "SET_SUPPLY[1] = 0\tSuccess = 1";

// A packet the board received, `ms` after the run's start.
struct Sent {
    qtxsim::Bytes bytes;
    int ms;
};

struct SwitchCase {
    const char* name;
    bool cyclic;                     // the QTX50: one byte switches both supplies
    std::vector<const char*> lines;  // at 200 ms, 300 ms, ...
    std::vector<Sent> packets;
    const char* finding;  // nullptr: neither of the two above
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

// The lettered boards' switch: 'f', its number, the supply, on.
qtxsim::Bytes Lettered(uint8_t supply, uint8_t on) { return {'f', 7, supply, on}; }
// The QTX50's: 'U', supply 1 in bit 0, supply 2 in bit 1, the check byte.
qtxsim::Bytes Both(uint8_t bits) { return {'U', bits, 0}; }

const SwitchCase kCases[] = {
    {"SwitchedOnAsLogged", false, {kOn}, {{Lettered(1, 1), 150}}, nullptr},
    {"SwitchedOnButNeverSent", false, {kOn}, {}, kNotReceived},
    {"AnotherSupplySwitched", false, {kOn}, {{Lettered(2, 1), 150}}, kNotReceived},
    {"SwitchedOffUnlogged", false, {kOn}, {{Lettered(1, 1), 150}, {Lettered(1, 0), 160}}, kUnlogged},
    {"BothSwitchesInOneByte", true, {kOn, kOff}, {{Both(3), 150}, {Both(2), 250}}, nullptr},
    // The end switches the supply off after the last line, which re-sent
    // what the board held.
    {"EndSwitchesOffWhatWasHeld", true, {kOn, kOn}, {{Both(1), 150}, {Both(1), 250}, {Both(0), 350}}, nullptr},
    {"SwitchedOnAgainButNeverSent", true, {kOn, kOff, kOn}, {{Both(1), 150}, {Both(0), 250}}, kNotReceived},
};

class TruthSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(TruthSwitch, ASwitchReachedTheBoardAsLogged) {
    const SwitchCase& c = GetParam();
    Layout layout{{'Q', 1, 2}, {'R', 1, 2}, {}, {'T', 1, 2}, {'T', 21, 1}};
    layout.cyclic = c.cyclic;
    layout.supplySwitch = c.cyclic ? Field{'U', 1, 1} : Field{'f', 3, 1};
    layout.switchedAt = c.cyclic ? 0 : 2;
    const Clock::time_point start = Clock::now();
    const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    RunRecord run;
    run.lines.push_back({"<    0> (  1) WAITMS 0 ms", 2, "", start});
    int ms = 0;
    for (const char* line : c.lines) {
        ms += 100;
        run.lines.push_back({std::string("<  100> (  2) ") + line, 2, "", at(ms + 100)});
    }
    for (const Sent& p : c.packets) run.packets.push_back({p.bytes, at(p.ms), false, true});
    const std::vector<std::string> findings = Truth(layout).Findings(run);
    for (const char* finding : {kNotReceived, kUnlogged}) {
        if (c.finding == finding) {
            EXPECT_THAT(findings, Contains(HasSubstr(finding)));
        } else {
            EXPECT_THAT(findings, Not(Contains(HasSubstr(finding))));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, TruthSwitch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

struct ResetCase {
    const char* name;
    std::optional<int> restartMs;  // when the board started afresh
    bool finding;
};

void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

constexpr int kNoticeMs = 200;

const ResetCase kResets[] = {
    {"NamedAfterARestart", 100, false},
    {"NamedWithoutARestart", std::nullopt, true},
    {"NamedBeforeTheRestart", 300, true},
};

class TruthReset : public ::testing::TestWithParam<ResetCase> {};

TEST_P(TruthReset, ABoardIsNamedResetOnlyOnceItStartedAfresh) {
    const ResetCase& c = GetParam();
    Layout layout;
    layout.sampled = [](auto&&...) -> std::optional<int64_t> { return std::nullopt; };
    const Clock::time_point start = Clock::now();
    RunRecord run;
    run.lines.push_back(
        {"Test head QTX80 1: the board was reset during the test; what the test set on the board is gone", 4, "",
         start + std::chrono::milliseconds(kNoticeMs)});
    if (c.restartMs) run.restarts.push_back(start + std::chrono::milliseconds(*c.restartMs));
    const std::vector<std::string> findings = Truth(layout).Findings(run);
    if (c.finding) {
        EXPECT_THAT(findings, Contains(HasSubstr(kNoRestart)));
    } else {
        EXPECT_THAT(findings, Not(Contains(HasSubstr(kNoRestart))));
    }
    EXPECT_THAT(findings, Not(Contains(HasSubstr("a line no rule knows"))));
}

INSTANTIATE_TEST_SUITE_P(Resets, TruthReset, ::testing::ValuesIn(kResets),
                         [](const ::testing::TestParamInfo<ResetCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
