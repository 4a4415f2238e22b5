/*
 * Table-driven tests of the output statements SET_DIGITAL, SET_SUPPLY, SET_ANALOG, SET_PWM,
 * SET_USB, RESET_COUNTER and PROGRAM, run against the recording driver. Each StimulusCase holds a
 * script, the expected return code, the statement lines, the driver calls in order and an optional
 * explanation. ExpectRun checks the first three and the explanation, and the driver's call list is
 * compared after it. Separate tests cover a board failure ending the run, PROGRAM errors and the
 * fresh sample that a stimulus forces on the next test.
 */
#include "CommandFixture.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One row of the table. An empty lines or calls list means the statement logged nothing or reached
// no driver call, as in the refused rows.
struct StimulusCase {
    const char* script;
    int result;
    std::vector<std::string> lines;
    std::vector<DriverCall> calls;
    const char* explanation;  // an explanation line, or ""
};

class StimulusTable : public CommandFixture, public ::testing::WithParamInterface<StimulusCase> {};

// Checks the logged lines and the explanation first, then the exact sequence of driver calls. The
// script is streamed as the failure message so that a failing row can be found.
TEST_P(StimulusTable, CallsTheBoardAndLogs) {
    const StimulusCase& c = GetParam();
    ExpectRun(c.script, c.result, c.lines, c.explanation);
    EXPECT_THAT(driver->Calls(), ElementsAreArray(c.calls)) << c.script;
}

// The value is masked to the range's width. 6 (110b) into the single bit 3 keeps only bit 0,
// giving 0. 0x1F into bits 1..4 gives 0xf (15). ON over 32 bits is 0xffffffff, passed as -1. Over
// bits 2..32 (31 bits) it is 0x7fffffff. A mapped name supplies group and bits, so 0x35 on bits
// 2..5 becomes 0x5. Mapping an input name and writing to it is refused after the MAP line.
INSTANTIATE_TEST_SUITE_P(
    SetDigital, StimulusTable,
    ::testing::Values(
        StimulusCase{"SET_DIGITAL [GROUP 2, BIT 3] = ON;",
                     0,
                     {"(  1) SET_DIGITAL[G2 bit 3] = 0x1\tSuccess = 1"},
                     {{"SetDigital", {2, 3, 3, 1}, true}},
                     ""},
        StimulusCase{"SET_DIGITAL [GROUP 1, BIT 3 .. 3] = 6;",
                     0,
                     {"(  1) SET_DIGITAL[G1 bit 3] = 0x0\tSuccess = 1"},
                     {{"SetDigital", {1, 3, 3, 0}, true}},
                     ""},
        StimulusCase{"SET_DIGITAL [GROUP 1, BIT 1 .. 4] = 0x1F;\nLOG \"out=#_OUT_#\";",
                     0,
                     {"(  1) SET_DIGITAL[G1 bit 1..4] = 0xf\tSuccess = 1", "(  2) LOG \"out=#_OUT_#\" INDENT = 0\t"},
                     {{"SetDigital", {1, 1, 4, 15}, true}},
                     ""},
        StimulusCase{"SET_DIGITAL [GROUP 1, BIT 1 .. 32] = ON;",
                     0,
                     {"(  1) SET_DIGITAL[G1 bit 1..32] = 0xffffffff\tSuccess = 1"},
                     {{"SetDigital", {1, 1, 32, -1}, true}},
                     ""},
        StimulusCase{"SET_DIGITAL [GROUP 1, BIT 2 .. 32] = ON;",
                     0,
                     {"(  1) SET_DIGITAL[G1 bit 2..32] = 0x7fffffff\tSuccess = 1"},
                     {{"SetDigital", {1, 2, 32, 0x7fffffff}, true}},
                     ""},
        StimulusCase{"SET_DIGITAL [GROUP 1, BIT 0] = 1;\nSET_SUPPLY [1] = 1;", 1, {}, {}, "Bit numbering starts at 1"},
        StimulusCase{"SET_DIGITAL [GROUP 1, BIT 5 .. 3] = 1;",
                     1,
                     {},
                     {},
                     "Range shall start with lowest bit (specified: 5 .. 3)"},
        StimulusCase{"MAP $Bus ON DIGITAL OUT GROUP 3, BIT 2 .. 5;\nSET_DIGITAL [$Bus] = 0x35;",
                     0,
                     {"(  1) MAP Bus ON DIGITAL OUT GROUP 3 BIT 2 .. 5\tSuccess = 1",
                      "(  2) SET_DIGITAL[G3 bit 2..5] = 0x5\tSuccess = 1"},
                     {{"SetDigital", {3, 2, 5, 5}, true}},
                     ""},
        StimulusCase{"MAP $In ON DIGITAL IN BIT 2;\nSET_DIGITAL [$In] = 1;",
                     1,
                     {"(  1) MAP In ON DIGITAL IN GROUP 0 BIT 2\tSuccess = 1"},
                     {},
                     "The name 'In' is a digital input while the command requires a digital output."}));

// SET_SUPPLY logs the given value (ON as -1, OFF as 0), but the driver receives 1 for any nonzero
// value, as 5 and ON show. An unknown name is refused with no line and no call.
INSTANTIATE_TEST_SUITE_P(
    Outputs, StimulusTable,
    ::testing::Values(
        StimulusCase{"SET_SUPPLY [2] = 5;\nSET_SUPPLY [1] = OFF;\nSET_SUPPLY [3] = ON;",
                     0,
                     {"(  1) SET_SUPPLY[2] = 5\tSuccess = 1", "(  2) SET_SUPPLY[1] = 0\tSuccess = 1",
                      "(  3) SET_SUPPLY[3] = -1\tSuccess = 1"},
                     {{"SetSupply", {2, 1}, true}, {"SetSupply", {1, 0}, true}, {"SetSupply", {3, 1}, true}},
                     ""},
        StimulusCase{"SET_ANALOG [3] = 1500;",
                     0,
                     {"(  1) SET_ANALOG[3] = 1500 mV\tSuccess = 1"},
                     {{"SetAnalog", {3, 1500}, true}},
                     ""},
        StimulusCase{"MAP $Dac ON ANALOG OUT 4;\nSET_ANALOG [$Dac] = 250;",
                     0,
                     {"(  1) MAP Dac ON ANALOG OUT 4\tSuccess = 1", "(  2) SET_ANALOG[4] = 250 mV\tSuccess = 1"},
                     {{"SetAnalog", {4, 250}, true}},
                     ""},
        StimulusCase{"SET_ANALOG [$Nowhere] = 250;", 1, {}, {}, ""},
        StimulusCase{"SET_PWM [1] = 1;\nSET_USB [2] = 7;",
                     0,
                     {"(  1) SET_PWM[1] = 1\tSuccess = 1", "(  2) SET_USB[2] = 7\tSuccess = 1"},
                     {{"SetPwm", {1, 1}, true}, {"SetUsb", {2, 1}, true}},
                     ""},
        StimulusCase{
            "RESET_COUNTER [3];", 0, {"(  1) RESET_COUNTER[3]\tSuccess = 1"}, {{"ResetCounter", {3}, true}}, ""}));

TEST_F(CommandFixture, AFailingOutputStopsTheScriptWithTheBoardsMessage) {
    // Only SetSupply is made to fail, so an empty SetPwm list proves that the run stopped after
    // the first statement.
    driver->Answer("SetSupply", kHwNoReply);
    EXPECT_EQ(1, Run("SET_SUPPLY [1] = 1;\nSET_PWM [1] = 1;"));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) SET_SUPPLY[1] = 1\tSuccess = 0"));
    EXPECT_THAT(driver->Calls("SetPwm"), IsEmpty());
    EXPECT_THAT(recorder.Texts(), Contains("A timeout occured while waiting on the tester hardware"));
    EXPECT_THAT(recorder.Texts(), Contains("\n***    FAILED    ***\n"));
}

TEST_F(CommandFixture, StimulusAfterATestMakesTheNextTestWaitForAFreshSample) {
    // The second TEST_ANALOG follows a stimulus, so its call must carry the wait flag.
    EXPECT_EQ(0, Run("TEST_ANALOG [1];\nSET_SUPPLY [1] = ON;\nTEST_ANALOG [1];"));
    const std::vector<DriverCall> tests = driver->Calls("TestAnalog");
    ASSERT_EQ(2u, tests.size());
    EXPECT_TRUE(tests[1].wait);
}

TEST_F(CommandFixture, ProgramFailureEndsTheRunWithTheFileName) {
    // PROGRAM without a file logs an empty name and TYPE = TEST, yet the failing Program call is
    // still recorded with the channel.
    driver->Answer("Program", kHwNoHexFile);
    EXPECT_EQ(1, Run("PROGRAM [0];\nSET_SUPPLY [1] = ON;"));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) PROGRAM[0] = '', TYPE = TEST\tSuccess = 0"));
    EXPECT_THAT(recorder.Texts(), Contains("No Hex file specified"));
    EXPECT_THAT(driver->Calls(), ElementsAre(DriverCall{"Program", {0}, false}));

    // PRODUCTION is logged as PROD, and a bad channel also ends the run with Success = 0.
    driver->Answer("Program", kHwBadChannel);
    EXPECT_EQ(1, Run("PROGRAM [1] = \"fw.hex\", TYPE = PRODUCTION;"));
    EXPECT_THAT(StatementLines().back(), "(  1) PROGRAM[1] = 'fw.hex', TYPE = PROD\tSuccess = 0");
}

TEST_F(CommandFixture, ProgramThroughTheBoardsProgrammer) {
    // A successful PROGRAM sets #_IN_# to 1, as the following LOG shows.
    driver->Default("Program", 0);
    EXPECT_EQ(0, Run("PROGRAM [2] = \"fw.hex\", TYPE = PRODUCTION;\nLOG \"in #_IN_#\";"));
    EXPECT_THAT(StatementLines().front(), "(  1) PROGRAM[2] = 'fw.hex', TYPE = PROD\tSuccess = 1");
    EXPECT_THAT(recorder.Texts(0), Contains("in 1"));
    EXPECT_THAT(driver->Calls("Program"), ElementsAre(DriverCall{"Program", {2}, true}));

    // A programmer that stopped in the file names the line; the run ends.
    driver->Answer("Program", -13);
    // The programmer state answers 120, which appears as the line number in the explanation. The
    // empty LinesWith("never", 0) result shows that the LOG after it never ran.
    driver->Default("GetProgrammerState", 120);
    EXPECT_EQ(1, Run("PROGRAM [2] = \"fw.hex\", TYPE = TEST;\nLOG \"never\";"));
    EXPECT_THAT(recorder.Texts(1), Contains("The file 'fw.hex' is not found or cannot be opened (line 120)"));
    EXPECT_TRUE(LinesWith("never", 0).empty());
}

}  // namespace
}  // namespace calvex::test
