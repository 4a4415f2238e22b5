// ASK, CALIBRATE and SHOW_MESSAGE/HIDE_MESSAGE against scripted dialogs:
// the requests travel through the host's window and velWndProc as in the
// program, and the dialogs answer through the executer's answer events.
#include <fstream>

#include "CommandFixture.h"
#include "ScriptedDialogs.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// Swaps in scripted dialogs through Dialogs() and adds a way to start a script without waiting for
// its end, then abort it.
class DialogStatementTest : public CommandFixture {
protected:
    // Each dialog request is answered from the plan held in `dialogs`.
    ScriptDialogFactory Dialogs() override { return dialogs.Factory(); }

    // Starts `text` and returns once its ASK or CALIBRATE has asked.
    void StartUntilAsked(const std::string& text) {
        // The path is kept in a member because the char16_t pointer given to velExecuteTests must
        // stay valid while the run goes on after this returns.
        path_ = platform::ToUtf16(Write("waiting.tdl", text));
        const char16_t* scripts[] = {path_.c_str()};
        ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0));
        // The wait is for the script's own logged text "is waiting", so the script must log it
        // before its dialog; the dialog itself may not be up yet.
        ASSERT_TRUE(recorder.WaitForLine("is waiting", 20000));
    }
    int FinishAfterAbort() {
        // Returns the result of the last finished session, after waiting up to 20 s for one to
        // finish.
        velAbort(handle);
        EXPECT_TRUE(recorder.WaitFinished(1, 20000));
        return recorder.Finished().back().first;
    }

    DialogScript dialogs;

private:
    std::u16string path_;
};

// ---- ASK ----

struct AskCase {
    const char* statement;
    // The planned dialog answer: its button, its reply number and its text.
    PlannedAsk answer;
    int verdict;
    const char* line;
    const char* after;  // the LOG after it ("" when it must not run)
};

class AskTable : public DialogStatementTest, public ::testing::WithParamInterface<AskCase> {};

TEST_P(AskTable, AnswerDecidesReplyAndVerdict) {
    // The answer is planned before Run so that the dialog finds it when the ASK arrives.
    dialogs.PlanAsk(GetParam().answer);
    // The LOG after the ASK shows _IN_ and _ERROR_; whether its line appears tells whether the
    // script went on.
    EXPECT_EQ(GetParam().verdict, Run(std::string(GetParam().statement) + "\nLOG \"in=#_IN_# error=#_ERROR_#\";"));
    EXPECT_THAT(StatementLines(), Contains(GetParam().line));
    // Exactly one "in=" line when the script must go on, none when it stopped.
    EXPECT_THAT(LinesWith("in=", 0), SizeIs(*GetParam().after ? 1 : 0));
    if (*GetParam().after) {
        EXPECT_THAT(LinesWith(GetParam().after, 0), SizeIs(1));
    }
}

// Yes gives Reply = 1 and _IN_ 1, and an INPUT reply puts its text in _IN_. A time-out ends the
// session with 1; with ELSE CONTINUE the result is still 1, but the LOG runs with in=0 error=1.
INSTANTIATE_TEST_SUITE_P(Answers, AskTable,
                         ::testing::Values(AskCase{"ASK \"Ready?\", TYPE = YESNO;",
                                                   {kAnswerOkYes, 1, u""},
                                                   0,
                                                   "(  1) ASK \"Ready?\" TYPE = YESNO\tReply = 1",
                                                   "in=1 error=0"},
                                           // No is an answer: the script tests _IN_.
                                           AskCase{"ASK \"Ready?\", TYPE = YESNO;",
                                                   {kAnswerNoCancel, 0, u""},
                                                   0,
                                                   "(  1) ASK \"Ready?\" TYPE = YESNO\tReply = 0",
                                                   "in=0 error=0"},
                                           AskCase{"ASK \"Serial?\", TYPE = INPUT;",
                                                   {kAnswerOkYes, 1, u"A-17"},
                                                   0,
                                                   "(  1) ASK \"Serial?\" TYPE = INPUT\tReply = A-17",
                                                   "in=A-17"},
                                           AskCase{"ASK \"Ready?\", TYPE = OK, TIMEOUT = 2500;",
                                                   {kAnswerTimedOut, -1, u""},
                                                   1,
                                                   "(  1) ASK \"Ready?\" TYPE = OK\tTIMEOUT",
                                                   ""},
                                           AskCase{"ASK \"Ready?\", TYPE = OK, TIMEOUT = 2500 ELSE CONTINUE;",
                                                   {kAnswerTimedOut, -1, u""},
                                                   1,
                                                   "(  1) ASK \"Ready?\" TYPE = OK\tTIMEOUT",
                                                   "in=0 error=1"}));

TEST_F(DialogStatementTest, TimedOutAskSaysSo) {
    dialogs.PlanAsk({kAnswerTimedOut, -1, u""});
    Run("ASK \"Ready?\", TYPE = OK, TIMEOUT = 2500;");
    EXPECT_THAT(Explanations(), Contains("ASK dialog box has timed out"));
}

// One answer is planned for each of the two ASKs. The dialog gets the question with #n# replaced
// by 4, while the logged line keeps the text as written.
TEST_F(DialogStatementTest, AskHandsTheDialogTheInterpolatedQuestion) {
    dialogs.PlanAsk({kAnswerOkYes, 1, u""});
    dialogs.PlanAsk({kAnswerOkYes, 1, u""});
    EXPECT_EQ(0, Run("VAR #n = 4;\nASK \"Board #n#?\", TYPE = YESNO, TIMEOUT = 2500;\nASK \"Go\", TYPE = OK;"));
    const std::vector<TAskSetup> setups = dialogs.askSetups.Items();
    ASSERT_THAT(setups, SizeIs(2));
    EXPECT_EQ(u"Board 4?", setups[0].message);
    EXPECT_EQ(kAskYesNo, setups[0].kind);
    EXPECT_EQ(2500, setups[0].timeoutMs);
    // The first ASK's TIMEOUT of 2500 reaches the dialog in milliseconds.
    EXPECT_EQ(0, setups[1].timeoutMs);  // without TIMEOUT the dialog waits
    EXPECT_THAT(StatementLines(), Contains("(  2) ASK \"Board #n#?\" TYPE = YESNO\tReply = 1"));
}

TEST_F(DialogStatementTest, AskPictureIsTakenFromBesideTheScript) {
    // The picture is written into the fixture's folder, and the dialog receives its full path
    // there.
    std::ofstream(folder / "plug.png") << "png";
    dialogs.PlanAsk({kAnswerOkYes, 1, u""});
    EXPECT_EQ(0, Run("ASK \"Plug in\", TYPE = OK, PICTURE = \"plug.png\";"));
    ASSERT_THAT(dialogs.askSetups.Items(), SizeIs(1));
    EXPECT_EQ(platform::ToUtf16((folder / "plug.png").string()), dialogs.askSetups.Items()[0].picture);
}

TEST_F(DialogStatementTest, MissingAskPictureStopsTheRunUnasked) {
    // A missing picture ends the session with 1 before any dialog set-up is made.
    EXPECT_EQ(1, Run("ASK \"Plug in\", TYPE = OK, PICTURE = \"gone.png\";\nLOG \"after\";"));
    EXPECT_THAT(Explanations(), Contains("The file 'gone.png' is not found or cannot be opened"));
    EXPECT_THAT(dialogs.askSetups.Items(), IsEmpty());
    EXPECT_THAT(LinesWith("after", 0), IsEmpty());
}

TEST_F(DialogStatementTest, AbortedAskIsCancelledAndStopsTheRun) {
    StartUntilAsked("LOG \"is waiting\";\nASK \"Ready?\", TYPE = OK, TIMEOUT = 60000 ELSE CONTINUE;\nLOG \"after\";");
    // The abort is sent only after the dialog has its set-up, so it cancels a shown ASK. ELSE
    // CONTINUE does not apply to the cancel: the LOG after it never runs.
    ASSERT_TRUE(dialogs.askSetups.WaitFor(1, 20000));
    EXPECT_EQ(1, FinishAfterAbort());
    EXPECT_THAT(StatementLines(), Contains("(  2) ASK \"Ready?\" TYPE = OK\tCANCELLED"));
    EXPECT_THAT(Explanations(), Contains("ASK dialog box is cancelled"));
    EXPECT_THAT(LinesWith("after", 0), IsEmpty());
}

// ---- CALIBRATE ----

struct CalibrateCase {
    // The planned close: the operator's button and the value the dialog reports.
    PlannedCalibration close;
    int verdict;
    const char* line;
    const char* explanation;  // "" for none
    // The verdict expected on the key-value report named by KVP.
    int kvpVerdict;
};

class CalibrateAnalogTable : public DialogStatementTest, public ::testing::WithParamInterface<CalibrateCase> {};

TEST_P(CalibrateAnalogTable, ReadingAndAnswerDecide) {
    dialogs.PlanCalibration(GetParam().close);
    // The range is 900..1100: 1000 passes with report verdict 1, and 1200 fails the session with
    // verdict 2. A cancel fails it even at 950, which lies in range.
    EXPECT_EQ(GetParam().verdict, Run("CALIBRATE ANALOG [3] { 900 .. 1100 }, CAPTION = \"Trim R5\", "
                                      "KVP = \"Trim\", UNIT = \"mV\";\nLOG \"in=#_IN_#\";"));
    EXPECT_THAT(StatementLines(), Contains(GetParam().line));
    if (*GetParam().explanation) {
        EXPECT_THAT(Explanations(), Contains(GetParam().explanation));
    } else {
        EXPECT_THAT(Explanations(), IsEmpty());
    }
    // The reported value as text, for example "1200", compared with the KVP value and with _IN_ in
    // the log.
    const std::string value = std::to_string(GetParam().close.value);
    EXPECT_THAT(KeyValues(), ElementsAre(KeyValueReport{"Trim", value, "mV", GetParam().kvpVerdict, ""}));
    EXPECT_THAT(LinesWith("in=" + value, 0), SizeIs(1));  // the default reaction goes on
    ASSERT_THAT(dialogs.calibrationSetups.Items(), SizeIs(1));
    EXPECT_EQ(kCalibrateAnalog, dialogs.calibrationSetups.Items()[0].inputKind);
    EXPECT_EQ(3, dialogs.calibrationSetups.Items()[0].channel);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CalibrateAnalogTable,
    ::testing::Values(
        CalibrateCase{{kAnswerOkYes, 1000},
                      0,
                      "(  1) Calibrate ANALOG [3]  { 900 .. 1100 }, Caption = \"Trim R5\"\tCalibration Value = "
                      "1000\tSuccess = 1",
                      "",
                      1},
        CalibrateCase{{kAnswerOkYes, 1200},
                      1,
                      "(  1) Calibrate ANALOG [3]  { 900 .. 1100 }, Caption = \"Trim R5\"\tCalibration Value = "
                      "1200\tSuccess = 0",
                      "Calibration of Trim R5 has failed",
                      2},
        CalibrateCase{{kAnswerNoCancel, 950},
                      1,
                      "(  1) Calibrate ANALOG [3]  { 900 .. 1100 }, Caption = \"Trim R5\"\tCANCELLED",
                      "Calibration of Trim R5 is cancelled",
                      2}));

// The dialog's reading on the GUI thread is the one at hand, which never
// waits for the board; an input without a value gives none, never its code
// as a value.
TEST_F(DialogStatementTest, CalibrateSamplesTheReadingAtHand) {
    // A positive and a negative value and two failures; each run plans a cancel, so only the
    // sample the dialog saw matters.
    const TReading readings[] = {TReading::Of(1000), TReading::Of(-2), TReading::Failed(kHwBadChannel),
                                 TReading::Failed(kHwNoReply)};
    for (const TReading& reading : readings) {
        reading.Ok() ? driver->Answer("TestAnalog", reading.value) : driver->Fail("TestAnalog", reading.status);
        dialogs.PlanCalibration({kAnswerNoCancel, 0});
        Run("CALIBRATE ANALOG [3] { -10 .. 1100 }, CAPTION = \"Trim R5\";");
    }
    // The dialog saw the readings in the same order, failures as failures.
    EXPECT_THAT(dialogs.samples.Items(), ElementsAreArray(readings));
    const DriverCall atHand{"TestAnalog", {3}, false, true};
    // Each of the four runs sampled channel 3 once, always with the same call.
    EXPECT_THAT(driver->Calls("TestAnalog"), ElementsAre(atHand, atHand, atHand, atHand));
}

TEST_F(DialogStatementTest, CalibrateWithAnUndefinedLimitNameFailsWithTheLookupsMessage) {
    // A limit name with no CONFIG_LIMITS before it ends the session with 1 before any dialog and
    // before the LOG.
    EXPECT_EQ(1, Run("CALIBRATE ANALOG [3] { LIMITS \"Vref\" }, CAPTION = \"Trim\";\nLOG \"after\";"));
    EXPECT_THAT(Explanations(), Contains("The specified limit ('Vref') is not defined"));
    EXPECT_THAT(dialogs.calibrationSetups.Items(), IsEmpty());
    EXPECT_THAT(LinesWith("after", 0), IsEmpty());
}

TEST_F(DialogStatementTest, CalibrateReadsNamedLimits) {
    dialogs.PlanCalibration({kAnswerOkYes, 1000});
    // The named bounds 990 and 1010 become the dialog's limits and fill _LIMIT_NAME_, _LOW_LIMIT_
    // and _HIGH_LIMIT_.
    EXPECT_EQ(0, Run("CONFIG_LIMITS [\"Vref\"] LOW = 990, HIGH = 1010;\n"
                     "CALIBRATE ANALOG [3] { LIMITS \"Vref\" }, CAPTION = \"Trim\";\n"
                     "LOG \"#_LIMIT_NAME_# #_LOW_LIMIT_# #_HIGH_LIMIT_#\";"));
    ASSERT_THAT(dialogs.calibrationSetups.Items(), SizeIs(1));
    EXPECT_EQ(990, dialogs.calibrationSetups.Items()[0].lowLimit);
    EXPECT_EQ(1010, dialogs.calibrationSetups.Items()[0].highLimit);
    EXPECT_THAT(LinesWith("Vref 990 1010", 0), SizeIs(1));
}

TEST_F(DialogStatementTest, CalibrateVarRunsItsBodyUntilTheOperatorCloses) {
    // The plan's last field is 3 and the body runs three times, feeding 100, 200 and 300 to the
    // dialog; the last value, 300, becomes the calibration value and _IN_.
    dialogs.PlanCalibration({kAnswerOkYes, 0, kCalibrationOk, 3});
    EXPECT_EQ(0, Run("VAR #v = 0;\nCALIBRATE VAR [#v] { 100 .. 400 }, CAPTION = \"Adjust\", UNIT = \"V\", "
                     "DECIMAL = 2 DO\n  #v = #v + 100;\nEND;\nLOG \"in=#_IN_#\";"));
    EXPECT_THAT(dialogs.fedValues.Items(), ElementsAre(100, 200, 300));
    ASSERT_THAT(dialogs.calibrationSetups.Items(), SizeIs(1));
    const TCalibrationSetup setup = dialogs.calibrationSetups.Items()[0];
    EXPECT_EQ(kCalibrateGiven, setup.inputKind);
    EXPECT_EQ(2, setup.decimals);
    // The unit reaches the dialog with a leading space, and DECIMAL = 2 becomes its decimals.
    EXPECT_EQ(u" V", setup.unit);
    EXPECT_THAT(
        StatementLines(),
        Contains("(  2) Calibrate VAR [v] { 100 .. 400 }, Caption = \"Adjust\"\tCalibration Value = 300\tSuccess = 1"));
    EXPECT_THAT(LinesWith("in=300", 0), SizeIs(1));
}

TEST_F(DialogStatementTest, CalibrateVarWhoseBodyFailsIsCancelled) {
    // A body that fails with ABORT ends the calibration as CANCELLED and the session with 1.
    dialogs.PlanCalibration({kAnswerOkYes, 0, kCalibrationOk, 0});
    EXPECT_EQ(1, Run("VAR #v = 0;\nCALIBRATE VAR [#v] { 100 .. 400 }, CAPTION = \"Adjust\" DO\n"
                     "  FAIL \"broken\", ABORT;\nEND;"));
    EXPECT_THAT(StatementLines(), Contains("(  2) Calibrate VAR [v] { 100 .. 400 }, Caption = \"Adjust\"\tCANCELLED"));
}

TEST_F(DialogStatementTest, CalibrateVarOfAnUndefinedVariableStopsUnshown) {
    // An undefined variable stops the run with an explanation before any dialog set-up is made.
    EXPECT_EQ(1, Run("CALIBRATE VAR [#nope] { 1 .. 2 }, CAPTION = \"Adjust\" DO\nEND;"));
    EXPECT_THAT(Explanations(), Not(IsEmpty()));
    EXPECT_THAT(dialogs.calibrationSetups.Items(), IsEmpty());
}

// ---- SHOW_MESSAGE, HIDE_MESSAGE ----

TEST_F(DialogStatementTest, MessageBoxShowsInterpolatedTextAndGoesOn) {
    std::ofstream(folder / "jig.png") << "png";
    // SHOW_MESSAGE does not wait for the dialog, so the message and the hide are awaited after Run
    // returns.
    EXPECT_EQ(0, Run("VAR #n = 2;\nSHOW_MESSAGE \"Board #n#\", PICTURE = \"jig.png\";\nHIDE_MESSAGE;\nLOG \"after\";"));
    ASSERT_TRUE(dialogs.messages.WaitFor(1, 5000));
    EXPECT_EQ(u"Board 2", dialogs.messages.Items()[0].text);
    EXPECT_EQ(platform::ToUtf16((folder / "jig.png").string()), dialogs.messages.Items()[0].picture);
    EXPECT_TRUE(dialogs.hides.WaitFor(1, 5000));
    // The logged lines show the message text as written, and HIDE_MESSAGE logs a plain line.
    EXPECT_THAT(StatementLines(),
                ElementsAre("(  1)  VAR n = 2", "(  2) SHOW_MESSAGE \"Board #n#\", PICTURE = \"jig.png\"",
                            "(  3) HIDE_MESSAGE", "(  4) LOG \"after\" INDENT = 0\t"));
}

TEST_F(DialogStatementTest, MissingMessagePictureStopsTheRun) {
    // As with ASK, a missing picture ends the session with 1 and the LOG after it never runs.
    EXPECT_EQ(1, Run("SHOW_MESSAGE \"x\", PICTURE = \"gone.png\";\nLOG \"after\";"));
    EXPECT_THAT(Explanations(), Contains("The file 'gone.png' is not found or cannot be opened"));
    EXPECT_THAT(LinesWith("after", 0), IsEmpty());
}

}  // namespace
}  // namespace calvex::test
