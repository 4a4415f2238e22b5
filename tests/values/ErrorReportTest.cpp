/*
 * Checks PlanErrorReport, which turns a request (kind, result code, statement, line, text, script
 * name, run state) into a plan: whether the error counts, which log lines to write at which
 * levels, and the next run state. A table checks every code's message and location line under
 * kContinue. Further cases cover how the kind moves the run state, ignoring, code zero, a
 * suppressed count, a question without a statement, a file code without a name, and percent signs
 * in the text. A last test reads EngineStrings by id.
 */
#include <gtest/gtest.h>

#include "interpreter/ErrorReportPlan.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {
namespace {

using platform::ToUtf8;

// One row per result code: the expected message, the level of the location line, and whether the
// plan turns the run aborted.
struct CodeCase {
    ResultCode code;
    const char* message;  // "" for no message line
    int locationLevel;    // 0 for no location line
    bool aborts;
};

// Every code of the vocabulary with its message as the report writes it for
// the text "T" (a statement's text "Q" for code 3).
const CodeCase kCodes[] = {
    {-1, "A timeout occured while waiting on the tester hardware", 4, false},
    {-2, "Invalid channel or input/output port", 4, false},
    {-3, "Command not supported by the tester hardware", 4, false},
    {-4, "Command aborted", 2, true},
    {-5, "Invalid value", 4, false},
    {-6, "INTERNAL ERROR in Interpreter, line 3150. [-6]", 4, false},
    {-7, "No Hex file specified", 4, false},
    {-8, "Invalid/unknown device", 4, false},
    {-9, "Timeout during programming", 4, false},
    {-10, "Verify error", 4, false},
    {-11, "Communication error during programming", 4, false},
    {-12, "Command aborted", 2, true},
    {-13, "The file 'T' is not found or cannot be opened", 4, false},
    {-14, "The file 'T' contains invalid data", 4, false},
    {-15, "The file 'T' does not contain an EOF record", 4, false},
    {-16, "The file 'T' contains addresses which are not valid for the device to be programmed", 4, false},
    {-17, "The selected device requires that a power supply is specified.\nUse 'Vpp first' mode and specify a powersupply", 4, false},
    {-18, "Use CONFIG_PROGRAMMER prior to this command", 4, false},
    {-19, "A packet definition must be given before you can use this command\nalternatively, specify a packet string", 4, false},
    {-20, "The specified packet is too big", 4, false},
    {-21, "SERIAL receive buffer overflow", 4, false},
    {-22, "A timeout occured while waiting for a packet from the UUT", 4, false},
    {-23, "This command is not allowed when TxMode is AUTO", 4, false},
    {-24, "Power supply overload", 2, false},
    {-25, "This mode is not supported by the specified counter channel", 4, false},
    {-26, "Target device not in boot mode", 4, false},
    {-27, "The file 'T' is not found or cannot be opened", 4, false},
    {-28, "SIZE parameter must be specified and > 0 when configured with no EOL characters", 4, false},
    {-29, "'Vpp first' programming mode is not supported by this device", 4, false},
    {-30, "'Vdd first' programming mode is not supported by this device", 4, false},
    {-31, "Invalid bit number", 4, false},
    {-32, "INTERNAL ERROR in Interpreter, line 3150. [-32]", 4, false},
    {0, "", 0, false},
    {1, "Timout during the execution of the command", 4, false},
    {2, "Invalid Field value", 4, false},
    {3, "The answer to the question 'Q' is no", 2, false},
    {4, "INTERNAL ERROR in Interpreter, line 3150. [4]", 4, false},
    {5, "INTERNAL ERROR in Interpreter, line 3150. [5]", 4, false},
    {6, "WaitWhile command has timed out", 4, false},
    {7, "", 0, false},
    {8, "", 0, false},
    {9, "", 4, false},
    {10, "Mismatch in received string", 4, false},
    {11, "Invalid format specifier in #T#", 4, false},
    {12, "Division by zero", 4, false},
    {13, "INTERNAL ERROR in Interpreter, line 3150. [13]", 4, false},
    {14, "Cannot connect to the specified TCP port", 4, false},
    {15, "Error during TCP transmission", 4, false},
    {16, "Error during TCP reception", 4, false},
    {17, "The specified TCP channel is not configured.\nUse the CONFIG_TCP command to do so", 4, false},
    {18, "A timeout occured while waiting for received data", 4, false},
    {19, "INTERNAL ERROR in Interpreter, line 3150. [19]", 4, false},
    {20, "Error during COM transmission", 4, false},
    {21, "Error during COM reception", 4, false},
    {22, "The specified COM port is not configured.\nUse the CONFIG_COM command to do so", 4, false},
    {23, "INTERNAL ERROR in Interpreter, line 3150. [23]", 4, false},
    {24, "The specified COM port is already opened", 4, false},
    {25, "The RUN command has failed", 4, false},
    {26, "The RUN command cannot be executed", 4, false},
    {27, "The 'T' operator cannot be applied to strings", 4, false},
    {28, "Boundary Scan Controller [T] is already configured", 4, false},
    {29, "Boundary Scan Controller [T] is not configured", 4, false},
    {30, "INTERNAL ERROR in Interpreter, line 3150. [30]", 4, false},
    {31, "Error during VISA transmission", 4, false},
    {32, "Error during VISA reception", 4, false},
    {33, "The specified VISA instrument is not configured.\nUse the CONFIG_VISA command to do so", 4, false},
    {34, "There is a problem with loading the VISA libraries.\nPlease check whether a VISA Runtime package is installed.", 4, false},
    {35, "Command not found", 4, false},
    {36, "INTERNAL ERROR in Interpreter, line 3150. [36]", 4, false},
    {37, "INTERNAL ERROR in Interpreter, line 3150. [37]", 4, false},
    {38, "The key-value pair is not stored in the database", 4, false},
    {39, "The specified limit ('T') is not defined", 4, false},
    {40, "The specified limit ('T') has no LOW value defined", 4, false},
    {41, "The specified limit ('T') has no HIGH value defined", 4, false},
    {42, "INTERNAL ERROR in Interpreter, line 3150. [42]", 4, false},
    {99, "INTERNAL ERROR in Interpreter, line 3150. [99]", 4, false},
    {100, "Out of memory", 4, false},
    {101, "INTERNAL ERROR in Interpreter, line 3150. [101]", 4, false},
    {199, "INTERNAL ERROR in Interpreter, line 3150. [199]", 4, false},
    {200, "Command not supported", 4, false},
    {201, "INTERNAL ERROR in Interpreter, line 3150. [201]", 4, false},
};

ErrorReportRequest Request(int kind, ResultCode code) {
    ErrorReportRequest request;
    request.kind = kind;
    request.code = code;
    request.hasStatement = true;
    request.statementText = u"Q";
    request.line = 17;
    request.text = u"T";
    request.scriptName = u"board.tst";
    return request;
}

// For each code the expected lines are a message at level 1 when the row has one, then the
// location at the row's level when it is non-zero. Code 3 gives the question message plus a
// location at level 2; code 9 gives only the location; codes 0, 7 and 8 give no lines.
TEST(ErrorReport, EveryCodeWritesItsMessageAndLocation) {
    const std::string location = "Error occured near line 17 in \"board.tst\"";
    for (const CodeCase& c : kCodes) {
        SCOPED_TRACE(c.code);
        ErrorReportPlan plan = PlanErrorReport(Request(kContinue, c.code));
        // Under kContinue every code counts, code 0 included.
        EXPECT_TRUE(plan.count);
        std::vector<PlannedLogLine> expected;
        if (*c.message) expected.push_back({platform::ToUtf16(c.message), 1});
        if (c.locationLevel) expected.push_back({platform::ToUtf16(location), c.locationLevel});
        ASSERT_EQ(plan.lines.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            // Compared as UTF-8 so that a mismatch prints as readable text.
            EXPECT_EQ(ToUtf8(plan.lines[i].text), ToUtf8(expected[i].text));
            EXPECT_EQ(plan.lines[i].level, expected[i].level);
        }
        // Only rows marked aborts (-4 and -12) leave the run aborted.
        EXPECT_EQ(plan.runState, c.aborts ? kAborted : kRunning);
    }
}

// kAbort turns running into stopped and kAbortAll into aborted, while continue and ignore keep it
// running. An aborted run stays aborted under kAbort. -4 and -12 force aborted under continue or
// abort but not under ignore. Kind 7 acts like continue.
TEST(ErrorReport, KindDecidesTheRunState) {
    struct Case {
        int kind;
        ResultCode code;
        int32_t before;
        int32_t after;
    } cases[] = {
        {kAbort, 10, kRunning, kStopped},    {kContinue, 10, kRunning, kRunning},
        {kAbortAll, 10, kRunning, kAborted}, {kIgnore, 10, kRunning, kRunning},
        {kAbort, 10, kAborted, kAborted},    {kContinue, -4, kRunning, kAborted},
        {kAbort, -12, kRunning, kAborted},   {kIgnore, -4, kRunning, kRunning},
        {7, 10, kRunning, kRunning},  // other kinds behave as "continue"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " code " << c.code);
        ErrorReportRequest request = Request(c.kind, c.code);
        request.runState = c.before;
        EXPECT_EQ(PlanErrorReport(request).runState, c.after);
    }
}

// kIgnore neither counts nor writes anything, even for -4.
TEST(ErrorReport, IgnoreLeavesEverythingAlone) {
    ErrorReportPlan plan = PlanErrorReport(Request(kIgnore, -4));
    EXPECT_FALSE(plan.count);
    EXPECT_TRUE(plan.lines.empty());
}

// Code 0 under kAbort still counts and stops the run, but writes no line.
TEST(ErrorReport, AbortCodeZeroCountsAndStopsSilently) {
    ErrorReportPlan plan = PlanErrorReport(Request(kAbort, 0));
    EXPECT_TRUE(plan.count);
    EXPECT_TRUE(plan.lines.empty());
    EXPECT_EQ(plan.runState, kStopped);
}

// countSuppressed clears only count: both lines are still planned and kAbort still stops the run.
TEST(ErrorReport, SuppressedCountStillLogsAndMovesTheRunState) {
    ErrorReportRequest request = Request(kAbort, 10);
    request.countSuppressed = true;
    ErrorReportPlan plan = PlanErrorReport(request);
    EXPECT_FALSE(plan.count);
    EXPECT_EQ(plan.lines.size(), 2u);
    EXPECT_EQ(plan.runState, kStopped);
}

TEST(ErrorReport, QuestionWithoutStatementWritesOnlyTheLocation) {
    ErrorReportRequest request = Request(kAbort, 3);
    request.hasStatement = false;
    request.line = 4;  // the scanner's line
    ErrorReportPlan plan = PlanErrorReport(request);
    ASSERT_EQ(plan.lines.size(), 1u);
    EXPECT_EQ(ToUtf8(plan.lines[0].text), "Error occured near line 4 in \"board.tst\"");
    EXPECT_EQ(plan.lines[0].level, 2);
}

// With empty text, -27 falls back to a message that names no file.
TEST(ErrorReport, FileCodeWithoutNameUsesTheGenericMessage) {
    ErrorReportRequest request = Request(kAbort, -27);
    request.text.clear();
    EXPECT_EQ(ToUtf8(PlanErrorReport(request).lines.at(0).text), "Cannot open the specified file");
}

// The text is inserted as it is, so "%s%n%d" passes through without being read as format
// directives.
TEST(ErrorReport, TextWithPercentSignsIsNotAFormat) {
    ErrorReportRequest request = Request(kAbort, -13);
    request.text = u"%s%n%d.hex";
    EXPECT_EQ(ToUtf8(PlanErrorReport(request).lines.at(0).text),
              "The file '%s%n%d.hex' is not found or cannot be opened");
}

// An id outside the known texts gives an empty C string rather than null.
TEST(EngineStrings, KnownAndUnknownIds) {
    EXPECT_STREQ(EngineStrings().Text(EngineText::kDivisionByZero), "Division by zero");
    EXPECT_STREQ(EngineStrings().Text(static_cast<EngineText>(12345)), "");
}

}  // namespace
}  // namespace calvex
