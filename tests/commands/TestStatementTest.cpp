/*
 * Table-driven tests of the measuring statements TEST_DIGITAL, TEST_ANALOG, TEST_SUPPLYCURRENT,
 * TEST_COUNTER, TEST_TIME and TEST_LIMITS. Each table queues per-call driver answers (a value or a
 * failure status) and runs the script through ExpectRun, comparing statement lines, return code
 * and explanation. Other tests read the driver calls' wait and along flags, the logged variables
 * and the key-value reports. Together the cases pin down how a reading is judged, how ELSE IGNORE,
 * CONTINUE and ABORT react, and that a board failure stops the script whatever the reaction.
 */
#include "CommandFixture.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Not;

// An empty answers list means the statement is refused before any reading is made.
struct TestCase {
    const char* script;
    std::vector<TReading> answers;  // of the one measuring operation, in call order
    int result;
    std::vector<std::string> lines;
    const char* explanation;  // an explanation line, or ""
};

// Shorthands for a reading that carries a value and a reading that failed with a status.
constexpr TReading Value(int32_t value) { return TReading::Of(value); }
constexpr TReading NoValue(ThwError_t status) { return TReading::Failed(status); }

class MeasurementTable : public CommandFixture, public ::testing::WithParamInterface<TestCase> {
protected:
    // Queues the case's answers of `operation` and runs the case.
    void RunCase(const char* operation) {
        const TestCase& c = GetParam();
        // Answers are queued in call order. A failed reading is queued with Fail instead of
        // Answer, so one case can mix both.
        for (const TReading& answer : c.answers)
            answer.Ok() ? driver->Answer(operation, answer.value) : driver->Fail(operation, answer.status);
        ExpectRun(c.script, c.result, c.lines, c.explanation);
    }
};

class DigitalTable : public MeasurementTable {};

TEST_P(DigitalTable, ReadsTheWordAndJudgesIt) { RunCase("TestDigital"); }

// A range [1 .. 2] that reads 1 twice gives 3. $Key on bits 2..3 reads 1 (bit 3) then 0 (bit 2),
// giving 2. In [2 .. 4] the second read fails, so Input logs -2 without a Success, and the board's
// explanation stands even under ELSE IGNORE. Bit 0, a descending range and 32 bits are refused
// with no reading.
INSTANTIATE_TEST_SUITE_P(
    TestDigital, DigitalTable,
    ::testing::Values(
        // Read from the last input down: 4, 3, 2, 1; inputs 1 and 3 are high.
        TestCase{"TEST_DIGITAL [1 .. 4] EXPECT == 5;",
                 {Value(0), Value(1), Value(0), Value(1)},
                 0,
                 {"(  1) TEST_DIGITAL[1..4]\tInput = 5, Success = 1"},
                 ""},
        TestCase{"TEST_DIGITAL [3 .. 3] EXPECT == 1;",
                 {Value(1)},
                 0,
                 {"(  1) TEST_DIGITAL[3..3]\tInput = 1, Success = 1"},
                 ""},
        TestCase{"TEST_DIGITAL [3];", {Value(1)}, 0, {"(  1) TEST_DIGITAL[3..3]\tInput = 1, Success = 1"}, ""},
        TestCase{"MAP $Key ON DIGITAL IN BIT 2 .. 3;\nTEST_DIGITAL [$Key] EXPECT == 2;",
                 {Value(1), Value(0)},
                 0,
                 {"(  1) MAP Key ON DIGITAL IN GROUP 0 BIT 2 .. 3\tSuccess = 1",
                  "(  2) TEST_DIGITAL[2..3]\tInput = 2, Success = 1"},
                 ""},
        TestCase{"TEST_DIGITAL [1 .. 2] EXPECT == 0;",
                 {Value(1), Value(1)},
                 1,
                 {"(  1) TEST_DIGITAL[1..2]\tInput = 3, Success = 0"},
                 "Test on digital input failed (actual value: 3)"},
        TestCase{"TEST_DIGITAL [0 .. 2];", {}, 1, {}, "Bit numbering starts at 1"},
        TestCase{"TEST_DIGITAL [4 .. 2];", {}, 1, {}, "Range shall start with lowest bit (specified: 4 .. 2)"},
        TestCase{"TEST_DIGITAL [1 .. 32];", {}, 1, {}, "At most 31 bits can be tested at once (specified: 1 .. 32)"},
        TestCase{"TEST_DIGITAL [2 .. 4] EXPECT > 0 ELSE IGNORE;",
                 {Value(1), NoValue(kHwBadChannel)},
                 1,
                 {"(  1) TEST_DIGITAL[2..4]\tInput = -2"},
                 "Invalid channel or input/output port"}));

TEST_F(CommandFixture, AllThirtyOneBitsMakeAPositiveWord) {
    // Every bit reads 1, so 31 bits give 2^31 - 1 = 2147483647, with one driver call per bit.
    driver->Default("TestDigital", 1);
    EXPECT_EQ(0, Run("TEST_DIGITAL [2 .. 32] EXPECT == 2147483647;"));
    EXPECT_EQ(31u, driver->Calls("TestDigital").size());
}

TEST_F(CommandFixture, OnlyTheFirstTestAfterAnotherStatementWaitsForAFreshSample) {
    EXPECT_EQ(0, Run("TEST_ANALOG [1];\nTEST_ANALOG [2];\nWAITMS 1;\nTEST_ANALOG [3];\n"
                     "TEST_SUPPLYCURRENT [1];\nTEST_ANALOG [4];\nTEST_DIGITAL [1 .. 3];"));
    std::vector<bool> waits;
    for (const DriverCall& call : driver->Calls()) waits.push_back(call.wait);
    // Analog 1, 2, 3; supply current (after a test); analog 4 (after the
    // supply current, which is no test of its kind); digital 3, 2, 1.
    EXPECT_THAT(waits, ElementsAre(true, false, true, false, true, false, false, false));
}

// A range's later bits take the sample its first bit took, fresh or
// recent; the first bit of each range (and any other reading) is the
// control that asks for its own.
TEST_F(CommandFixture, ARangesLaterBitsTakeItsFirstBitsSample) {
    EXPECT_EQ(0, Run("TEST_ANALOG [1];\nTEST_DIGITAL [1 .. 3];\nWAITMS 1;\nTEST_DIGITAL [4 .. 5];\nTEST_DIGITAL [6];"));
    std::vector<bool> along;
    for (const DriverCall& call : driver->Calls()) along.push_back(call.along);
    // Analog 1; digital 3, 2, 1 (after a test); digital 5, 4 (after a
    // wait); digital 6 (after a test).
    EXPECT_THAT(along, ElementsAre(false, false, true, true, false, true, false))
        << "a range's later bit did not take its first bit's sample";
}

class AnalogTable : public MeasurementTable {};

TEST_P(AnalogTable, JudgesAndReacts) {
    RunCase("TestAnalog");
    // Every row must also end with the verdict banner that matches its return code.
    const char* verdict = GetParam().result == 0 ? "\n***    PASSED    ***\n" : "\n***    FAILED    ***\n";
    EXPECT_THAT(recorder.Texts(), Contains(verdict));
}

// In the IGNORE row only the second test's own message "too high" is expected as the explanation,
// and the run returns 0. In the ABORT row the empty message leaves the standard explanation, and
// no LOG line follows.
INSTANTIATE_TEST_SUITE_P(
    ExpectAndElse, AnalogTable,
    ::testing::Values(
        TestCase{"TEST_ANALOG [1];\nLOG \"#_IN_# #_ERROR_#\";",
                 {Value(1234)},
                 0,
                 {"(  1) TEST_ANALOG[1]\tInput = 1234 mV, Success = 1", "(  2) LOG \"#_IN_# #_ERROR_#\" INDENT = 0\t"},
                 ""},
        // No ELSE: the error is counted and the script goes on.
        TestCase{"TEST_ANALOG [1] EXPECT > 100;\nLOG \"#_ERROR_# #_TEST_FAILED_#\";",
                 {Value(50)},
                 1,
                 {"(  1) TEST_ANALOG[1]\tInput = 50 mV, Success = 0",
                  "(  2) LOG \"#_ERROR_# #_TEST_FAILED_#\" INDENT = 0\t"},
                 "Test on analog input failed (actual value: 50)"},
        // IGNORE: the explanation is logged, nothing is counted.
        TestCase{
            "TEST_ANALOG [1] EXPECT > 100 ELSE IGNORE;\nTEST_ANALOG [2] EXPECT < 10 ELSE IGNORE, \"too high\";",
            {Value(50), Value(20)},
            0,
            {"(  1) TEST_ANALOG[1]\tInput = 50 mV, Success = 0", "(  2) TEST_ANALOG[2]\tInput = 20 mV, Success = 0"},
            "too high"},
        TestCase{"TEST_ANALOG [1] EXPECT > 100 ELSE ABORT, \"\";\nLOG \"never\";",
                 {Value(50)},
                 1,
                 {"(  1) TEST_ANALOG[1]\tInput = 50 mV, Success = 0"},
                 "Test on analog input failed (actual value: 50)"},
        // A board failure stops the script whatever the ELSE says.
        TestCase{"TEST_ANALOG [7] EXPECT > 0 ELSE IGNORE;\nLOG \"never\";",
                 {NoValue(kHwBadChannel)},
                 1,
                 {"(  1) TEST_ANALOG[7]\tInput = -2 mV"},
                 "Invalid channel or input/output port"}));

// A negative value is a reading like any other (a signed voltage or
// current, a counter past 2^31): it is judged, logged and reported. Only a
// reading without a value stops the script with its code; each value row
// stands beside such a control.
struct SignedCase {
    // name also becomes the generated test name. operation is the driver call that receives
    // answer.
    const char* name;
    const char* operation;
    const char* script;
    TReading answer;
    int result;
    std::string line;
    const char* explanation;
};

// Prints only the script, so a failing row is reported by its script rather than by its raw bytes.
void PrintTo(const SignedCase& c, std::ostream* out) { *out << c.script; }

class SignedReadingTable : public CommandFixture, public ::testing::WithParamInterface<SignedCase> {};

TEST_P(SignedReadingTable, ANegativeValueIsJudgedAndOnlyAMissingValueFails) {
    const SignedCase& c = GetParam();
    // A value is queued with Answer and a missing value with Fail, the same split that RunCase
    // makes.
    c.answer.Ok() ? driver->Answer(c.operation, c.answer.value) : driver->Fail(c.operation, c.answer.status);
    ExpectRun(c.script, c.result, {c.line}, c.explanation);
    // No row may reach the INTERNAL ERROR text, whatever the sign of the reading.
    EXPECT_THAT(recorder.Texts(), Not(Contains(::testing::HasSubstr("INTERNAL ERROR"))));
}

// Value(-1) and Value(-2) log the same inputs as the failed readings below, but they are judged
// like any number and fail only their EXPECT. NoValue logs its input without a Success and stops
// with the board's text. The supply-current line without a reply uses a comma in place of the tab,
// and a counter without a reply logs only Success = 0.
INSTANTIATE_TEST_SUITE_P(
    Readings, SignedReadingTable,
    ::testing::Values(
        SignedCase{"NegativeAnalog", "TestAnalog", "TEST_ANALOG [1] EXPECT < 0;", Value(-9570), 0,
                   "(  1) TEST_ANALOG[1]\tInput = -9570 mV, Success = 1", ""},
        SignedCase{"AnalogOfTheInvalidChannelCode", "TestAnalog", "TEST_ANALOG [1] EXPECT > -3;", Value(-2), 0,
                   "(  1) TEST_ANALOG[1]\tInput = -2 mV, Success = 1", ""},
        SignedCase{"AnalogOfTheNoReplyCode", "TestAnalog", "TEST_ANALOG [1] EXPECT > 0;", Value(-1), 1,
                   "(  1) TEST_ANALOG[1]\tInput = -1 mV, Success = 0",
                   "Test on analog input failed (actual value: -1)"},
        SignedCase{"AnalogWithoutReply", "TestAnalog", "TEST_ANALOG [1] EXPECT < 0;", NoValue(kHwNoReply), 1,
                   "(  1) TEST_ANALOG[1]\tInput = -1 mV", "A timeout occured while waiting on the tester hardware"},
        SignedCase{"AnalogOfABadChannel", "TestAnalog", "TEST_ANALOG [9] EXPECT < 0;", NoValue(kHwBadChannel), 1,
                   "(  1) TEST_ANALOG[9]\tInput = -2 mV", "Invalid channel or input/output port"},
        SignedCase{"NegativeSupplyCurrent", "TestSupplyCurrent", "TEST_SUPPLYCURRENT [1] EXPECT < 0;", Value(-12), 0,
                   "(  1) TEST_SUPPLYCURRENT[1]\t Current = -12 mA, Success = 1", ""},
        SignedCase{"SupplyCurrentWithoutReply", "TestSupplyCurrent", "TEST_SUPPLYCURRENT [1] EXPECT < 0;",
                   NoValue(kHwNoReply), 1, "(  1) TEST_SUPPLYCURRENT[1], Current = -1 mA",
                   "A timeout occured while waiting on the tester hardware"},
        SignedCase{"CounterPast2To31", "TestCounter", "TEST_COUNTER [1] EXPECT == -1;", Value(-1), 0,
                   "(  1) TEST_COUNTER[1]\tCount = -1, Success = 1", ""},
        SignedCase{"CounterWithoutReply", "TestCounter", "TEST_COUNTER [1] EXPECT == -1;", NoValue(kHwNoReply), 1,
                   "(  1) TEST_COUNTER[1]\tSuccess = 0", "A timeout occured while waiting on the tester hardware"},
        SignedCase{"Digital", "TestDigital", "TEST_DIGITAL [1] EXPECT == 1;", Value(1), 0,
                   "(  1) TEST_DIGITAL[1..1]\tInput = 1, Success = 1", ""},
        SignedCase{"DigitalWithoutReply", "TestDigital", "TEST_DIGITAL [1] EXPECT == 1;", NoValue(kHwNoReply), 1,
                   "(  1) TEST_DIGITAL[1..1]\tInput = -1", "A timeout occured while waiting on the tester hardware"}),
    [](const ::testing::TestParamInfo<SignedCase>& info) { return std::string(info.param.name); });

TEST_F(CommandFixture, LoggedVariablesFollowTheVerdict) {
    // The first test reads 50 and fails; the second reads 500 and passes. #_IN_# and #_ERROR_#
    // follow the last test (500, 0), while the run still returns 1 because of the earlier failure.
    driver->Answer("TestAnalog", 50);
    driver->Answer("TestAnalog", 500);
    EXPECT_EQ(1, Run("TEST_ANALOG [1] EXPECT > 100;\nTEST_ANALOG [1] EXPECT > 100;\n"
                     "LOG \"in=#_IN_# error=#_ERROR_# failed=#_TEST_FAILED_#\";"));
    EXPECT_THAT(recorder.Texts(0), Contains("in=500 error=0 failed=2"));
}

TEST_F(CommandFixture, OtherMeasurementsHaveTheirOwnLines) {
    // Counter 2 answers 42, while counter 3's reading fails, so its line carries only Success = 0
    // and the run returns 1. TEST_TIME has no answer queued, and its varying value is matched by
    // pattern.
    driver->Answer("TestSupplyCurrent", 120);
    driver->Answer("TestCounter", 42);
    driver->Fail("TestCounter", kHwCounterNotCounting);
    EXPECT_EQ(1, Run("TEST_SUPPLYCURRENT [1] EXPECT < 200;\nTEST_COUNTER [2] EXPECT == 42;\n"
                     "TEST_TIME EXPECT > 0;\nTEST_COUNTER [3];"));
    const std::vector<std::string> lines = StatementLines();
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("(  1) TEST_SUPPLYCURRENT[1]\t Current = 120 mA, Success = 1", lines[0]);
    EXPECT_EQ("(  2) TEST_COUNTER[2]\tCount = 42, Success = 1", lines[1]);
    EXPECT_THAT(lines[2], ::testing::MatchesRegex("\\(  3\\) TEST_TIME\tTime = [0-9]+, Success = 1"));
    EXPECT_EQ("(  4) TEST_COUNTER[3]\tSuccess = 0", lines[3]);
}

TEST_F(CommandFixture, KeyValueReportsCarryValueUnitVerdictAndLimit) {
    // The analog key keeps its own unit, supply current is reported in mA, and the counter in Hz
    // with GetCounterUnit at 1. The supply-current report, tested against limits "v" that no KVP
    // defined, carries 2 and the limit name, the others 1, and the run returns 1. TEST_DIGITAL
    // with an empty KVP adds no report, leaving three.
    driver->Answer("TestAnalog", 7);
    driver->Answer("TestSupplyCurrent", 300);
    driver->Answer("TestCounter", 1000);
    driver->Default("GetCounterUnit", 1);
    EXPECT_EQ(1, Run("TEST_ANALOG [1], KVP = \"v_high\", UNIT = \"mV\";\n"
                     "TEST_SUPPLYCURRENT [1] EXPECT LIMITS \"v\", KVP = \"i\";\n"
                     "TEST_COUNTER [1], KVP = \"f\";\nTEST_DIGITAL [1], KVP = \"\";"));
    EXPECT_THAT(KeyValues(), ElementsAre(KeyValueReport{"v_high", "7", "mV", 1, ""},
                                         KeyValueReport{"i", "300", "mA", 2, "v"},
                                         KeyValueReport{"f", "1000", "Hz", 1, ""}));
}

struct LimitsCase {
    const char* limits;  // analog values reported as limit keys
    // test is appended after limits, and only lines containing TEST_LIMITS are compared.
    const char* test;
    int result;
    std::vector<std::string> lines;
    const char* explanation;
};

class LimitsTable : public CommandFixture, public ::testing::WithParamInterface<LimitsCase> {};

TEST_P(LimitsTable, UsesTheLimitsThatExist) {
    const LimitsCase& c = GetParam();
    // The default 7 answers every analog read after the single queued 3, so the first analog
    // statement in limits gets 3.
    driver->Default("TestAnalog", 7);
    driver->Answer("TestAnalog", 3);
    EXPECT_EQ(c.result, Run(std::string(c.limits) + c.test)) << c.test;
    std::vector<std::string> limitLines;
    for (const std::string& line : StatementLines())
        if (line.find("TEST_LIMITS") != std::string::npos) limitLines.push_back(line);
    EXPECT_THAT(limitLines, ElementsAreArray(c.lines)) << c.test;
    // An empty explanation means the row checks no explanation text.
    if (*c.explanation) {
        EXPECT_THAT(recorder.Texts(), Contains(c.explanation));
    }
}

// With low 3 and high 7, 5 passes and 8 fails. With only a high of 3, ON 3 is checked as 3 <= 3.
// With only a low of 7 (the unkeyed read took 3), 7 >= 7 passes. An undefined name is reported as
// undefined even under ELSE IGNORE. ELSE CONTINUE keeps its own "below" message.
INSTANTIATE_TEST_SUITE_P(
    TestLimits, LimitsTable,
    ::testing::Values(
        // The first analog reading is 3, the rest 7.
        LimitsCase{"TEST_ANALOG [1], KVP = \"v_low\", UNIT = \"\";\nTEST_ANALOG [1], KVP = \"v_high\", UNIT = \"\";\n",
                   "TEST_LIMITS [\"v\"] ON 5;", 0, {"(  3) TEST_LIMITS[v] 3 (low) <= 5 <= 7 (high)\tSuccess = 1"}, ""},
        LimitsCase{"TEST_ANALOG [1], KVP = \"v_low\", UNIT = \"\";\nTEST_ANALOG [1], KVP = \"v_high\", UNIT = \"\";\n",
                   "TEST_LIMITS [\"v\"] ON 8;", 1, {"(  3) TEST_LIMITS[v] 3 (low) <= 8 <= 7 (high)\tSuccess = 0"},
                   "Test on 'v' limits failed (actual value: 8)"},
        LimitsCase{"TEST_ANALOG [1], KVP = \"v_high\", UNIT = \"\";\n", "TEST_LIMITS [\"v\"] ON 3;", 0,
                   {"(  2) TEST_LIMITS[v] 3 <= 3 (high)\tSuccess = 1"}, ""},
        LimitsCase{"TEST_ANALOG [1];\nTEST_ANALOG [1], KVP = \"v_low\", UNIT = \"\";\n", "TEST_LIMITS [\"v\"] ON 7;", 0,
                   {"(  3) TEST_LIMITS[v] 7 >= 7 (low)\tSuccess = 1"}, ""},
        LimitsCase{"", "TEST_LIMITS [\"w\"] ON 7 ELSE IGNORE, \"own\";\nLOG \"never\";", 1, {},
                   "The specified limit ('w') is not defined"},
        LimitsCase{"TEST_ANALOG [1], KVP = \"v_low\", UNIT = \"\";\n",
                   "TEST_LIMITS [\"v\"] ON 1 ELSE CONTINUE, \"below\", KVP = \"t\", UNIT = \"V\";", 1,
                   {"(  2) TEST_LIMITS[v] 1 >= 3 (low)\tSuccess = 0"}, "below"}));

TEST_F(CommandFixture, LimitsReportTheirOwnLimitName) {
    // u_low is 4 and ON 6 passes. The report names the limit u, and the LOG resolves
    // #_LIMIT_NAME_# and #_LOW_LIMIT_# to u and 4.
    driver->Default("TestAnalog", 4);
    EXPECT_EQ(0, Run("TEST_ANALOG [1], KVP = \"u_low\", UNIT = \"\";\n"
                     "TEST_LIMITS [\"u\"] ON 6, KVP = \"t\", UNIT = \"V\";\nLOG \"#_LIMIT_NAME_# #_LOW_LIMIT_#\";"));
    EXPECT_THAT(KeyValues(), Contains(KeyValueReport{"t", "6", "V", 1, "u"}));
    EXPECT_THAT(recorder.Texts(0), Contains("u 4"));
}

TEST_F(CommandFixture, QuietPollingReportsNoFailure) {
    // The wait goes on while the reading stays below 500; the reading that
    // ends it fails the test quietly.
    driver->Answer("TestAnalog", 0);
    driver->Answer("TestAnalog", 0);
    driver->Answer("TestAnalog", 900);
    // The reads 0 and 0 keep the wait going, and the third, 900, ends it. Exactly three reads are
    // made, and the run still returns 0.
    EXPECT_EQ(0, Run("WAITWHILE (5000) TEST_ANALOG [1] EXPECT < 500;"));
    EXPECT_THAT(recorder.Texts(1), Not(Contains("Test on analog input failed (actual value: 900)")));
    EXPECT_EQ(3u, driver->Calls("TestAnalog").size());
}

}  // namespace
}  // namespace calvex::test
