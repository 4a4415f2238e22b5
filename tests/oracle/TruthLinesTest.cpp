// The truth's own rule that every line is judged or known, on single lines:
// a reading's line in its logged format is judged, and one whose field
// name, unit or separator drifted is a line no rule knows, so that a drift
// fails the run instead of switching the reading's rules off; the run's
// time stamps are known whatever the date and hour.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "Truth.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kUnknown[] = "a line no rule knows";

struct LineCase {
    const char* name;
    const char* text;
    bool known;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

const LineCase kLines[] = {
    {"AnalogAsLogged", "<   78> ( 24) TEST_ANALOG[1]\tInput = 1001 mV, Success = 1", true},
    {"AnalogNegative", "<   78> ( 24) TEST_ANALOG[1]\tInput = -9570 mV, Success = 0", true},
    {"AnalogTabBeforeSuccess", "<   78> ( 24) TEST_ANALOG[1]\tInput = 1001 mV\tSuccess = 1", false},
    {"AnalogFieldRenamed", "<   78> ( 24) TEST_ANALOG[1]\tValue = 1001 mV, Success = 1", false},
    {"AnalogWithoutUnit", "<   78> ( 24) TEST_ANALOG[1]\tInput = 1001, Success = 1", false},
    {"AnalogInMilliamperes", "<   78> ( 24) TEST_ANALOG[1]\tInput = 1001 mA, Success = 1", false},
    {"SupplyCurrentAsLogged", "<   78> ( 24) TEST_SUPPLYCURRENT[1]\t Current = 12 mA, Success = 1", true},
    {"SupplyCurrentWithoutItsSpace", "<   78> ( 24) TEST_SUPPLYCURRENT[1]\tCurrent = 12 mA, Success = 1", false},
    {"SupplyCurrentInMillivolts", "<   78> ( 24) TEST_SUPPLYCURRENT[1]\t Current = 12 mV, Success = 1", false},
    {"DigitalAsLogged", "<   78> ( 24) TEST_DIGITAL[1..8]\tInput = 165, Success = 1", true},
    {"DigitalWithAUnit", "<   78> ( 24) TEST_DIGITAL[1..8]\tInput = 165 mV, Success = 1", false},
    {"CounterAsLogged", "<   78> ( 24) TEST_COUNTER[1]\tCount = 7, Success = 1", true},
    {"CounterFieldRenamed", "<   78> ( 24) TEST_COUNTER[1]\tInput = 7, Success = 1", false},
    {"SupplySwitchAsLogged", "<   78> ( 24) SET_SUPPLY[1] = -1\tSuccess = 1", true},
    {"SupplySwitchWithAUnit", "<   78> ( 24) SET_SUPPLY[1] = -1 mV\tSuccess = 1", false},
    // The run's time stamps: day, month and hour without a leading zero.
    {"StartInTheAfternoon", "15-12-2026  13:05:33", true},
    {"StartAfterMidnightOnANewYear", "1-1-2027  0:05:33", true},
    {"EndWithItsLength", "1-1-2027  9:05:35   (2 sec)", true},
    {"StampWithoutSeconds", "1-1-2027  9:05", false},
};

class TruthLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(TruthLines, ALineIsKnownOnlyInItsLoggedFormat) {
    Layout layout;
    layout.sampled = [](auto&&...) -> std::optional<int64_t> { return std::nullopt; };
    RunRecord run;
    run.lines.push_back({GetParam().text, 2, ""});
    const std::vector<std::string> findings = Truth(layout).Findings(run);
    if (GetParam().known) {
        EXPECT_THAT(findings, Not(Contains(HasSubstr(kUnknown))));
    } else {
        EXPECT_THAT(findings, Contains(HasSubstr(kUnknown)));
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, TruthLines, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
