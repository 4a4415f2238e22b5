// RUN, BOUNDARY_SCAN, PLAY_SOUND, VEL_CMD and the board-detection statements
// run from scripts. Programs are small shell lines started without a shell
// of ours; the sound player is a stand-in set through the settings.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "../channels/SettingsFolder.h"
#include "CommandFixture.h"
#include "channels/BoundaryScan.h"
#include "statements/process/InternalCmd.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Adds three helpers to CommandFixture. One configures a sound player through the machine
// settings, one reads what that player received, and one starts a script in the background so it
// can be aborted while its program runs.
class ProcessStatementTest : public CommandFixture {
protected:
    // The sound player writes the file it got ($0) into "played" and exits
    // with `exitCode`.
    void UseSoundPlayer(int exitCode) {
        // With sh -c, the first argument after the command string becomes $0, so the player echoes
        // the sound file path it was given.
        settings_.WriteMachine("[Settings]\nSoundPlayer=/bin/sh -c 'echo \"$0\" > " + (folder / "played").string() +
                               "; exit " + std::to_string(exitCode) + "'\n");
    }
    // Only the first line is read. If the player never ran, the file is missing, getline fails and
    // the text stays empty.
    std::string Played() {
        std::ifstream in(folder / "played");
        std::string text;
        std::getline(in, text);
        return text;
    }

    // Starts `script` as a run, waits until `started` says that its program
    // runs, aborts the run and waits for its end.
    void AbortWhileRunning(const std::string& script, const std::function<bool()>& started) {
        // velExecuteTests returns 1 once the run has started, not when it ends. That lets the
        // caller wait for the program and abort it.
        const std::u16string path = platform::ToUtf16(Write("aborted.tdl", script));
        const char16_t* scripts[] = {path.c_str()};
        // Counting earlier finished runs lets this helper be called several times in one test and
        // still wait for its own run's end.
        const size_t before = recorder.Finished().size();
        ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0));
        // Aborting only after started() holds makes the abort hit the running program and not the
        // time before it starts.
        ASSERT_TRUE(started());
        velAbort(handle);
        // The finish wait is given 20000 ms.
        ASSERT_TRUE(recorder.WaitFinished(before + 1, 20000));
        EXPECT_EQ(VelFailed, recorder.Finished().back().first);
    }
    // Builds a started() predicate that waits up to 20 s for a given line of program output.
    std::function<bool()> LineComes(const std::string& text) {
        return [this, text] { return recorder.WaitForLine(text, 20000); };
    }

    // The folder behind WriteMachine: the machine settings the run reads its sound player from.
    SettingsFolder settings_;
};

// ---- RUN ----

struct RunCase {
    // The RUN statement, the expected Run result, and its statement line.
    const char* statement;
    int verdict;
    const char* line;
    const char* symbols;  // "_IN_ _ERROR_" as the LOG after it shows them
};

// One instance per RUN row, each on its own fixture.
class RunTable : public ProcessStatementTest, public ::testing::WithParamInterface<RunCase> {};

// The trailing LOG prints _IN_ and _ERROR_. _IN_ carries the program's exit code, which the
// symbols column shows as 3 for the exit-3 rows.
TEST_P(RunTable, ExitCodeDecidesWithExpect) {
    EXPECT_EQ(GetParam().verdict, Run(std::string(GetParam().statement) + "\nLOG \"#_IN_# #_ERROR_#\";"));
    EXPECT_THAT(StatementLines(), Contains(GetParam().line));
    // The LOG's own line, whole: bare numbers also stand in the time lines.
    EXPECT_THAT(recorder.Texts(0), Contains(GetParam().symbols).Times(1));
}

// Without EXPECT any exit code counts as success. EXPECT == 0 against exit 3 fails with _ERROR_ 2.
// ELSE IGNORE keeps success = 0 and _ERROR_ 2 but passes the run. A missing program gives retval 0
// and fails.
INSTANTIATE_TEST_SUITE_P(
    ExitCodes, RunTable,
    ::testing::Values(RunCase{"RUN \"sh -c 'exit 3'\" EXPECT == 0;", 1,
                              "(  1) RUN \"sh -c 'exit 3'\", HIDE = OFF, retval = 3, success = 0", "3 2"},
                      RunCase{"RUN \"sh -c 'exit 3'\";", 0,
                              "(  1) RUN \"sh -c 'exit 3'\", HIDE = OFF, retval = 3, success = 1", "3 0"},
                      RunCase{"RUN \"sh -c 'exit 3'\" EXPECT == 3;", 0,
                              "(  1) RUN \"sh -c 'exit 3'\", HIDE = OFF, retval = 3, success = 1", "3 0"},
                      RunCase{"RUN \"sh -c 'exit 3'\" EXPECT == 0 ELSE IGNORE;", 0,
                              "(  1) RUN \"sh -c 'exit 3'\", HIDE = OFF, retval = 3, success = 0", "3 2"},
                      RunCase{"RUN \"no-such-program-here\";", 1,
                              "(  1) RUN \"no-such-program-here\", HIDE = OFF, retval = 0, success = 0", "0 2"}));

TEST_F(ProcessStatementTest, MissingProgramIsReportedAsNotFound) {
    // The verdict is covered by the RunTable row, so only the explanation is checked here.
    Run("RUN \"no-such-program-here\";");
    EXPECT_THAT(Explanations(), Contains("Command not found"));
}

TEST_F(ProcessStatementTest, FailedExpectWithAbortStopsTheScript) {
    // ELSE ABORT on a failed EXPECT stops the script, so the LOG after it never logs.
    EXPECT_EQ(1, Run("RUN \"sh -c 'exit 1'\" EXPECT == 0 ELSE ABORT;\nLOG \"after\";"));
    EXPECT_THAT(LinesWith("after", 0), IsEmpty());
}

TEST_F(ProcessStatementTest, HiddenOutputIsLoggedAsItCameWithoutInterpolation) {
    // The program's output contains #_TEST_NR_#, which would be replaced if it were interpolated.
    std::ofstream(folder / "print.sh") << "echo 'value #_TEST_NR_#'\n";
    // The script's folder is the program's working directory.
    EXPECT_EQ(0, Run("RUN \"sh print.sh\", HIDE = ON;"));
    // Exactly one line carries the text unchanged.
    EXPECT_THAT(LinesWith("value #_TEST_NR_#", 0), ::testing::SizeIs(1));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) RUN \"sh print.sh\", HIDE = ON, retval = 0, success = 1"));
}

TEST_F(ProcessStatementTest, CommandLineIsInterpolated) {
    // #code# is replaced by 4 before the program starts, so it exits 4 and meets the EXPECT.
    EXPECT_EQ(0, Run("VAR #code = 4;\nRUN \"sh -c 'exit #code#'\" EXPECT == 4;"));
}

// The program prints ready, reads a line and exits with what it read. The script only passes if
// the typed 7 reaches it.
TEST_F(ProcessStatementTest, HostInputReachesTheRunningProgram) {
    const std::u16string path = platform::ToUtf16(Write("input.tdl",
                                                        "RUN \"sh -c 'echo ready; read x; exit $x'\", "
                                                        "HIDE = ON EXPECT == 7;"));
    const char16_t* scripts[] = {path.c_str()};
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0));
    ASSERT_TRUE(recorder.WaitForLine("ready", 20000));
    // The newline ends the program's read; without it, read would keep waiting.
    velNewInput(handle, u'7');
    velNewInput(handle, u'\n');
    ASSERT_TRUE(recorder.WaitFinished(1, 20000));
    // Exit 7 meets EXPECT == 7, so the run finishes with 0.
    EXPECT_EQ(0, recorder.Finished().back().first);
}

// Typing for a program never ends or holds up the host: characters that
// the program does not take are dropped and counted once it has ended.
struct TypedCase {
    // One program that never reads what is typed for it, how many characters to type, and whether
    // every one of them must be counted as lost.
    const char* name;
    const char* program;  // says "ready", then does not read
    size_t typed;
    bool allLost;
};

class TypedInput : public ProcessStatementTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedInput, NeverEndsOrHoldsTheHost) {
    // An upper bound on how long typing may take before it counts as held up.
    constexpr auto kWatchdog = std::chrono::seconds(20);
    const TypedCase& c = GetParam();
    // Typing runs on its own thread, so a velNewInput that blocks shows up as a missed watchdog
    // and does not hang the test.
    AbortWhileRunning(std::string("RUN \"sh -c '") + c.program + "'\", HIDE = ON;", [&] {
        if (!recorder.WaitForLine("ready", 20000)) return false;
        std::promise<void> typed;
        std::thread typist([&] {
            for (size_t i = 0; i < c.typed; ++i) velNewInput(handle, u'x');
            typed.set_value();
        });
        const bool done = typed.get_future().wait_for(kWatchdog) == std::future_status::ready;
        EXPECT_TRUE(done) << "typing was held up";
        // The abort ends the program, which releases a typist stuck on it, so the join below
        // returns.
        if (!done) velAbort(handle);  // frees a typist that waits for the program
        typist.join();
        // Returning false makes AbortWhileRunning's ASSERT fail.
        return done;
    });
    // Exactly one such line is logged after the program ends. stoul reads the count from the front
    // of that line.
    const std::vector<std::string> lost = LinesWith(" characters typed for the program did not reach it", 0);
    ASSERT_THAT(lost, ::testing::SizeIs(1));
    const size_t count = std::stoul(lost[0]);
    // When the program has closed its input, all 20 characters are lost. A program that keeps its
    // input open but never reads takes some of the 70000 characters, so the lost count lies
    // strictly between 0 and the number typed.
    if (c.allLost) {
        EXPECT_EQ(c.typed, count);
    } else {
        EXPECT_GT(count, 0u);
        EXPECT_LT(count, c.typed);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, TypedInput,
                         ::testing::Values(TypedCase{"ClosedItsInput", "exec 0<&-; echo ready; exec sleep 60", 20,
                                                     true},
                                           TypedCase{"DoesNotRead", "echo ready; exec sleep 60", 70000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the abort, sleep 60 would hold the run for a minute. The run finishes within 20 s and
// fails with 1.
TEST_F(ProcessStatementTest, AbortEndsAWaitingRun) {
    const std::u16string path = platform::ToUtf16(Write("long.tdl",
                                                        "RUN \"sh -c 'echo started; exec sleep 60'\", "
                                                        "HIDE = ON;"));
    const char16_t* scripts[] = {path.c_str()};
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0));
    ASSERT_TRUE(recorder.WaitForLine("started", 20000));
    velAbort(handle);
    ASSERT_TRUE(recorder.WaitFinished(1, 20000));
    EXPECT_EQ(1, recorder.Finished().back().first);
}

// The exit code of a program that the abort ended is no verdict: with or
// without EXPECT the run fails.
TEST_F(ProcessStatementTest, AbortedRunIsNeverASuccess) {
    // The loop runs once without EXPECT and once with EXPECT == 5. Each pass checks retval 0,
    // success 0, "Command aborted", and that the LOG after RUN never ran.
    for (const std::string expect : {"", " EXPECT == 5"}) {
        const std::string statement = "RUN \"sh -c 'echo started; exec sleep 60'\", HIDE = ON" + expect + ";";
        AbortWhileRunning(statement + "\nLOG \"after\";", LineComes("started"));
        EXPECT_THAT(StatementLines(),
                    Contains("(  1) RUN \"sh -c 'echo started; exec sleep 60'\", HIDE = ON, retval = 0, success = 0"))
            << expect;
        EXPECT_THAT(Explanations(), Contains("Command aborted")) << expect;
        EXPECT_THAT(LinesWith("after", 0), IsEmpty()) << expect;
    }
}

// ---- BOUNDARY_SCAN ----

// A tool that says it started and then runs until the abort ends it.
TEST_F(ProcessStatementTest, AbortedScanFailsWithTheUnknownText) {
    // A shell script under the tool's file name goes into tools, and tools is put first on PATH so
    // BOUNDARY_SCAN starts it. The old PATH is restored after the run.
    const std::filesystem::path tools = folder / "tools";
    std::filesystem::create_directories(tools);
    const std::filesystem::path tool = tools / TBoundaryScan::kTool;
    std::ofstream(tool) << "#!/bin/sh\necho scanning\nexec sleep 60\n";
    // owner_all includes the execute bit, which the tool needs to be started.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    // getenv returns null when PATH is unset, so this line assumes PATH exists.
    const std::string path = ::getenv("PATH");
    ::setenv("PATH", (tools.string() + ":" + path).c_str(), 1);
    AbortWhileRunning(
        "VAR #log = \"scan.log\";\nCONFIG_BOUNDARY_SCAN [1] CONTROLLER = \"GOEPEL_UCM1149\", LOG = #log;\n"
        "BOUNDARY_SCAN [1] PROJECT = \"board\", TEST = \"chain\";",
        LineComes("scanning"));
    ::setenv("PATH", path.c_str(), 1);
    // The aborted scan logs Success = 0 and records the explanation "UNKNOWN".
    EXPECT_THAT(StatementLines(), Contains("(  3) BOUNDARY_SCAN UUT = board, TEST = chain;Success = 0"));
    EXPECT_THAT(Explanations(), Contains("UNKNOWN"));
}

// The tool's exit code is the statement's value: a failing exit code shows
// the tool's log and the statement succeeds; the script fails the board by
// testing the value (the two lines the README shows). Exit code 0 is the
// control.
struct ScanExitCase {
    // The tool's exit code, the expected Run result, and whether the tool's log must be shown.
    int exitCode;
    int verdict;
    bool logShown;
};

class ScanExitTable : public ProcessStatementTest, public ::testing::WithParamInterface<ScanExitCase> {};

// Each row writes a tool that exits with the row's code, plus a scan.log given by absolute path.
// After the scan, the IF tests _IN_ and fails the board when it is nonzero.
TEST_P(ScanExitTable, ExitCodeIsTheValueTheScriptTests) {
    const ScanExitCase& c = GetParam();
    const std::filesystem::path tools = folder / "tools";
    std::filesystem::create_directories(tools);
    const std::filesystem::path tool = tools / TBoundaryScan::kTool;
    std::ofstream(tool) << "#!/bin/sh\nexit " << c.exitCode << "\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    std::ofstream(folder / "scan.log") << "net N5 open\n";
    const std::string path = ::getenv("PATH");
    ::setenv("PATH", (tools.string() + ":" + path).c_str(), 1);
    const int verdict = Run("VAR #log = \"" + (folder / "scan.log").string() +
                            "\";\nCONFIG_BOUNDARY_SCAN [1] CONTROLLER = \"GOEPEL_UCM1149\", LOG = #log;\n"
                            "BOUNDARY_SCAN [1] PROJECT = \"board\", TEST = \"chain\";\n"
                            "IF (#_IN_ != 0) FAIL \"Boundary scan failed\"; ENDIF;");
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(c.verdict, verdict);
    EXPECT_THAT(StatementLines(),
                Contains("(  3) BOUNDARY_SCAN UUT = board, TEST = chain;\tRetval = " + std::to_string(c.exitCode)));
    // The log's text shows up only for the failing exit code.
    EXPECT_EQ(c.logShown, !LinesWith("net N5 open").empty());
    const std::vector<std::string> failures =
        c.verdict == 1 ? std::vector<std::string>{"Boundary scan failed"} : std::vector<std::string>{};
    // Comparing the whole list shows that BOUNDARY_SCAN adds no explanation of its own. For exit 3
    // the FAIL message is the only one; for exit 0 there is none.
    EXPECT_EQ(failures, Explanations());
}

// Exit 0 passes with no log shown. Exit 3 shows the log and fails through the script's FAIL.
INSTANTIATE_TEST_SUITE_P(ExitCodes, ScanExitTable,
                         ::testing::Values(ScanExitCase{0, 0, false}, ScanExitCase{3, 1, true}));

// Controller 3 was never configured. The failure inside the IF block stops the whole script, so
// LOG "next" never runs.
TEST_F(ProcessStatementTest, UnconfiguredScanControllerFailsAndNothingAfterItRuns) {
    EXPECT_EQ(1,
              Run("IF (1 == 1)\n  BOUNDARY_SCAN [3] PROJECT = \"board\", TEST = \"chain\";\n  LOG \"next\";\nENDIF;"));
    EXPECT_THAT(StatementLines(), Contains("(  2) BOUNDARY_SCAN UUT = board, TEST = chain;Success = 0"));
    EXPECT_THAT(Explanations(), Contains("Boundary Scan Controller [3] is not configured"));
    EXPECT_THAT(LinesWith("next", 0), ::testing::IsEmpty());
}

// ---- PLAY_SOUND ----

TEST_F(ProcessStatementTest, StopWhenNothingPlaysSucceeds) {
    // Stopping when nothing plays is a success, not an error.
    EXPECT_EQ(0, Run("PLAY_SOUND STOP;"));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) PLAY_SOUND STOP\tSuccess = 1"));
}

// The backslash in the script's path is turned into the platform separator, and the path is
// resolved against the script's folder. The player gets folder/sounds/beep.wav, while the
// statement line keeps the path as written.
TEST_F(ProcessStatementTest, SoundBesideTheScriptIsPlayedWithOneSeparator) {
    UseSoundPlayer(0);
    std::filesystem::create_directories(folder / "sounds");
    std::ofstream(folder / "sounds" / "beep.wav") << "RIFF";
    EXPECT_EQ(0, Run("PLAY_SOUND FILENAME = \"sounds\\beep.wav\", MODE = WAIT;"));
    EXPECT_EQ((folder / "sounds" / "beep.wav").string(), Played());
    EXPECT_THAT(StatementLines(),
                ElementsAre("(  1) PLAY_SOUND FILENAME = \"sounds\\beep.wav\", MODE = WAIT.\tSuccess = 1"));
}

// A missing file stops the run before the player starts, so nothing is written to "played".
TEST_F(ProcessStatementTest, MissingSoundFileStopsTheRun) {
    UseSoundPlayer(0);
    EXPECT_EQ(1, Run("PLAY_SOUND FILENAME = \"none.wav\";\nLOG \"after\";"));
    EXPECT_THAT(Explanations(), Contains("The file 'none.wav' is not found or cannot be opened"));
    EXPECT_THAT(LinesWith("after", 0), IsEmpty());
    EXPECT_EQ("", Played());
}

// The player exits with 1, and that failure is reported as the file being unplayable.
TEST_F(ProcessStatementTest, PlayerThatFailsIsReported) {
    UseSoundPlayer(1);
    std::ofstream(folder / "bad.wav") << "not a sound";
    EXPECT_EQ(1, Run("PLAY_SOUND FILENAME = \"bad.wav\";"));
    EXPECT_THAT(Explanations(), Contains("Cannot play the specified file ('bad.wav')\nThe file does not exist or the "
                                         "format is incorrect."));
}

// The player tells through a pipe that it plays, then plays until the abort
// ends it: that is no fault of the file.
TEST_F(ProcessStatementTest, AbortedSoundIsNoPlayingFailure) {
    // Opening the FIFO for reading blocks until the player opens it for writing. A line arrives
    // only once the player is running, so started() cannot return before it does.
    const std::filesystem::path fifo = folder / "playing";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    settings_.WriteMachine("[Settings]\nSoundPlayer=/bin/sh -c 'echo on > " + fifo.string() + "; exec sleep 60'\n");
    std::ofstream(folder / "long.wav") << "RIFF";
    AbortWhileRunning("PLAY_SOUND FILENAME = \"long.wav\", MODE = WAIT;", [&] {
        std::ifstream playing(fifo);
        std::string word;
        return static_cast<bool>(std::getline(playing, word));
    });
    // The aborted sound fails its statement. It is reported as "Command aborted", never as an
    // unplayable file.
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) PLAY_SOUND FILENAME = \"long.wav\", MODE = WAIT.\tSuccess = 0"));
    EXPECT_THAT(Explanations(), Not(Contains(HasSubstr("Cannot play"))));
    EXPECT_THAT(Explanations(), Contains("Command aborted"));
}

// ---- VEL_CMD ----

struct InternalCase {
    // The VEL_CMD statement, the expected Run result, and the one explanation it must record.
    const char* statement;
    int verdict;
    const char* explanation;  // "" for none
};

class InternalTable : public ProcessStatementTest, public ::testing::WithParamInterface<InternalCase> {};

// An empty explanation means the run must record none.
TEST_P(InternalTable, SetSerialNeedsALeadingNumber) {
    EXPECT_EQ(GetParam().verdict, Run(GetParam().statement));
    if (*GetParam().explanation) {
        EXPECT_THAT(Explanations(), Contains(GetParam().explanation));
    } else {
        EXPECT_THAT(Explanations(), IsEmpty());
    }
}

// "12a" passes because it starts with digits. "#sn#" is interpolated to "0042" first. "abc" is
// refused, and any command other than SetSerial is reported as not supported.
INSTANTIATE_TEST_SUITE_P(Commands, InternalTable,
                         ::testing::Values(InternalCase{"VEL_CMD \"SetSerial\" \"12a\";", 0, ""},
                                           InternalCase{"VAR #sn = \"0042\";\nVEL_CMD \"SetSerial\" \"#sn#\";", 0, ""},
                                           InternalCase{"VEL_CMD \"SetSerial\" \"abc\";", 1,
                                                        "Serial number shall contain digits only"},
                                           InternalCase{"VEL_CMD \"Reboot\" \"1\";", 1, "Command not supported"}));

// Only the start counts: optional leading blanks, an optional sign, then at least one digit. A
// lone sign or an empty string fails, and a run of digits too long for an int still passes.
TEST(DecimalStart, ReadsAsPercentDDoes) {
    EXPECT_TRUE(StartsWithDecimal("12a"));
    EXPECT_TRUE(StartsWithDecimal("  -7"));
    EXPECT_TRUE(StartsWithDecimal("+3"));
    EXPECT_FALSE(StartsWithDecimal("abc"));
    EXPECT_FALSE(StartsWithDecimal("-"));
    EXPECT_FALSE(StartsWithDecimal(""));
    EXPECT_TRUE(StartsWithDecimal("99999999999999999999"));  // no overflow to read
}

// ---- Board detection ----

TEST_F(ProcessStatementTest, RemovalStopsTheRunOnlyWhileDetectionIsOn) {
    // The first pass only disables detection; the second disables and then enables it. In each
    // pass, removal is reported while the script sits in WAITMS 1000. The disabled run ends with 0
    // and logs "done". The enabled run fails and never gets there.
    for (const bool disabled : {true, false}) {
        // Counted per pass, so each pass waits for its own run's end.
        const size_t before = recorder.Finished().size();
        const std::string mark = disabled ? "reached off" : "reached on";
        const std::string head = disabled ? "DISABLE_BOARDDETECT;\n" : "DISABLE_BOARDDETECT;\nENABLE_BOARDDETECT;\n";
        const std::u16string path = platform::ToUtf16(
            Write("detect.tdl", head + "LOG \"" + mark + "\";\nWAITMS 1000;\nLOG \"done " + mark + "\";"));
        const char16_t* scripts[] = {path.c_str()};
        ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0));
        // Waiting for the mark line makes the removal arrive while the script is running, not
        // before it starts.
        ASSERT_TRUE(recorder.WaitForLine(mark, 20000));
        Engine().OnBoardPlaced(false);
        ASSERT_TRUE(recorder.WaitFinished(before + 1, 20000));
        EXPECT_EQ(disabled ? 0 : 1, recorder.Finished().back().first) << mark;
        EXPECT_EQ(disabled ? 1u : 0u, LinesWith("done " + mark, 0).size()) << mark;
    }
    EXPECT_THAT(StatementLines(), Contains("(  2) ENABLE_BOARDDETECTION"));
}

// DISABLE_BOARDDETECT holds only for its own run. The next script starts with detection active
// again.
TEST_F(ProcessStatementTest, EveryScriptStartsWithDetectionOn) {
    EXPECT_EQ(0, Run("DISABLE_BOARDDETECT;"));
    EXPECT_FALSE(Engine().Interpreter()->BoardDetectionActive());
    EXPECT_EQ(0, Run("LOG \"x\";"));
    EXPECT_TRUE(Engine().Interpreter()->BoardDetectionActive());
}

}  // namespace
}  // namespace calvex::test
