// Runs of the test executer: verdicts, statuses and the log they give.
#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace calvex::test {
namespace {

using Statuses = std::vector<std::pair<int, int>>;

// Each row gives the result every script returns (preparation, preamble, the two tests,
// postamble), how many test scripts run, and the status pairs, final pair, warning flag and parse
// order the run must produce.
struct RunCase {
    const char* name;
    int preparation, preamble, first, second, postamble;
    int count;
    Statuses statuses;
    std::pair<int, int> finished;
    bool remainingNotExecuted;
    std::vector<std::string> scriptsParsed;  // in order, preparation first
};

// The fixture provides the engine, the scripted interpreter and the recording host used below; the
// parameter interface supplies one RunCase per instance.
class RunScenario : public EngineFixture, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunScenario, GivesStatusesVerdictAndSummary) {
    const RunCase& c = GetParam();
    interpreter->SetScript("prep", {c.preparation, nullptr});
    interpreter->SetScript("pre", {c.preamble, nullptr});
    interpreter->SetScript("C:\\t\\one.tst", {c.first, nullptr});
    interpreter->SetScript("C:\\t\\two.tst", {c.second, nullptr});
    interpreter->SetScript("post", {c.postamble, nullptr});
    std::vector<std::u16string> scripts = {u"C:\\t\\one.tst", u"C:\\t\\two.tst"};
    // Trims the two-script list to the case's count, so a count of 0 leaves only the preparation
    // script to be parsed, and the run still ends with a pass.
    scripts.resize(static_cast<size_t>(c.count));
    // The two false flags turn off the syntax check and the rerun of failed tests, the modes that
    // other tests in this file turn on.
    RunAndWait(scripts, false, false, u"prep", u"pre", u"post");

    EXPECT_EQ(c.statuses, host.Statuses());
    EXPECT_EQ(Statuses{c.finished}, host.Finished());
    // Kind 0 holds the info lines, where the warning about remaining tests and the preparation
    // problem appear.
    const auto info = host.Texts(0);
    EXPECT_EQ(c.remainingNotExecuted,
              std::find(info.begin(), info.end(), "Remaining tests are not executed!") != info.end());
    // The parse order shows that the preamble and the postamble wrap each test. A failing preamble
    // stops the run before its test and its postamble. A first script returning 2 still gets its
    // postamble before the run stops.
    std::vector<std::string> parsed;
    for (const ParseCall& call : interpreter->Parses()) parsed.push_back(call.path);
    EXPECT_EQ(c.scriptsParsed, parsed);
    const auto verdicts = host.Texts(3);
    // The PreparationFails row ends with a first value of 3 and is expected to take this branch:
    // no verdict lines, and the last info line names the preparation.
    if (c.finished.first == VelPreparationFailed) {
        EXPECT_TRUE(verdicts.empty());
        EXPECT_EQ("Problem during test preparation", info.back());
    } else {
        ASSERT_GE(verdicts.size(), 2u);
        // The verdict banner sits between two 60-character rules, so it is the second-to-last line
        // of kind 3, as the byte-exact log test below shows.
        EXPECT_EQ(c.finished.first == 0 ? "====                   All tests PASSED                 ===="
                                        : "====              One or more tests FAILED              ====",
                  verdicts[verdicts.size() - 2]);
    }
    // Once the run has finished, the engine must no longer report itself busy.
    EXPECT_FALSE(engine->IsBusy());
}

const char* const kOne = "C:\\t\\one.tst";
const char* const kTwo = "C:\\t\\two.tst";

INSTANTIATE_TEST_SUITE_P(
    Runs, RunScenario,
    ::testing::Values(
        RunCase{"AllPass", 0, 0, 0, 0, 0, 2, {{0, 4}, {0, 0}, {1, 4}, {1, 0}}, {0, 7}, false,
                {"prep", "pre", kOne, "post", "pre", kTwo, "post"}},
        RunCase{"FirstFailsRunGoesOn", 0, 0, 1, 0, 0, 2, {{0, 4}, {0, 1}, {1, 4}, {1, 0}}, {1, 7}, false,
                {"prep", "pre", kOne, "post", "pre", kTwo, "post"}},
        RunCase{"FirstStopsRun", 0, 0, 2, 0, 0, 2, {{0, 4}, {0, 1}}, {1, 7}, true, {"prep", "pre", kOne, "post"}},
        RunCase{"PreambleFailsSkipsTest", 0, 1, 0, 0, 0, 2, {{0, 4}, {0, 1}}, {1, 7}, true, {"prep", "pre"}},
        RunCase{"PostambleFailsStops", 0, 0, 0, 0, 1, 2, {{0, 4}, {0, 1}}, {1, 7}, true,
                {"prep", "pre", kOne, "post"}},
        RunCase{"PreparationFails", 1, 0, 0, 0, 0, 2, {}, {3, 0}, false, {"prep"}},
        RunCase{"CountZero", 0, 0, 0, 0, 0, 0, {}, {0, 7}, false, {"prep"}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

using RunLog = EngineFixture;

TEST_F(RunLog, HeaderBannersAndSummaryAreByteExact) {
    // Board position 0 gives the "B0" and "T0." markers of kind 6. Serial, number and suffix are
    // joined with no separator into "SN0042-A".
    engine->SetBoard(u"Widget", u"SN", u"0042", u"-A", 0, 1, 1);
    interpreter->SetScript("D:\\s\\a.tst", {kScriptOk, [this](TTestExecuter& e) {
                                                // The clock is advanced inside the script, and the
                                                // debug line written there is expected in the log as
                                                // kind 2 with a bracketed prefix.
                                                clock->tick = 5012;
                                                e.WriteLogLine(u"(  3) SET\tSuccess = 0", VelLogDebug, 0, 0);
                                            }});
    RunAndWait({u"D:\\s\\a.tst"});
    const std::vector<std::pair<std::string, int>> expected = {
        {"Calvex is initialized (5.3.0.0)", 0},
        {"B0", 6},
        {"Widget, Serial number  SN0042-A", 0},
        {"Calvex 5.3.0.0, Standalone V0.0", 0},
        {"7-3-2026  9:05:04", 0},
        {"", 0},
        {"T0.a.tst", 6},
        {"==== a.tst ====", 0},
        {"<   12> (  3) SET\tSuccess = 0", 2},
        {"\n***    PASSED    ***\n", 3},
        {"7-3-2026  9:05:04   (7 sec)", 0},
        {"", 3},
        {std::string(60, '='), 3},
        {"====                   All tests PASSED                 ====", 3},
        {std::string(60, '='), 3},
    };
    std::vector<std::pair<std::string, int>> lines;
    for (const LogLine& line : host.Lines()) lines.push_back({line.text, line.kind});
    EXPECT_EQ(expected, lines);
}

TEST_F(RunLog, PositionEmptySerialAndRerunLines) {
    // An empty serial prints as "--". A nonzero position is added to the header line and to both
    // markers. The rerun flag adds an info line, and the interpreter receives Reset(0).
    engine->SetBoard(u"Widget", u"", u"", u"", 2, 1, 4);
    RunAndWait({u"x.tst"}, false, true);
    const auto info = host.Texts(0);
    EXPECT_EQ("Widget, Serial number  --, Position 2", info.at(1));
    EXPECT_EQ("Re-running failed tests only", info.at(2));
    EXPECT_EQ((std::vector<std::string>{"B2", "T2.x.tst"}), host.Texts(6));
    const auto calls = interpreter->Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Reset(0)"), calls.end());
}

TEST_F(RunLog, SyntaxCheckParsesOnlyTheFirstScript) {
    // With the syntax check on, only the preparation script executes. The preamble, the first test
    // and the postamble are only parsed, each as test 1 of 1, and the second test is never
    // reached.
    RunAndWait({u"first.tst"}, true, false, u"prep", u"pre", u"post");
    const auto parses = interpreter->Parses();
    ASSERT_EQ(4u, parses.size());
    EXPECT_EQ(TParseMode::Execute, parses[0].mode);
    for (size_t i = 1; i < parses.size(); ++i) {
        EXPECT_EQ(TParseMode::ParseOnly, parses[i].mode) << parses[i].path;
        EXPECT_EQ(1, parses[i].testNumber);
        EXPECT_EQ(1, parses[i].testCount);
    }
    EXPECT_EQ("first.tst", parses[2].path);
    EXPECT_FALSE(parses[2].reset);  // a preamble ran first
    EXPECT_TRUE(parses[1].reset);
    for (const ParseCall& call : parses) EXPECT_EQ("Test Executer", call.thread);
}

TEST_F(RunLog, CallbacksOfARunComeFromTheWorker) {
    RunAndWait({u"x.tst"});
    for (const LogLine& line : host.Lines()) {
        // The initialization line is the single exception, because Start writes it before the
        // worker exists.
        if (line.text == "Calvex is initialized (5.3.0.0)") continue;  // written by Start on this thread
        EXPECT_EQ("Test Executer", line.thread) << line.text;
    }
}

TEST_F(RunLog, MapCommandsRunBothScriptsSilently) {
    interpreter->SetScript("first", {kScriptFailed, nullptr});
    // Map commands run even when the first script fails: the call is accepted (1), both scripts
    // are parsed, and the run sends no statuses. The only sign of the failure is one kind 1 text.
    ASSERT_EQ(1, engine->ExecuteMapCommands(u"first", u"second"));
    // runClosed is set when the interpreter is told to close all channels, which marks the end of
    // the map-command run.
    ASSERT_TRUE(interpreter->runClosed.Wait(kRunTimeoutMs));
    const auto parses = interpreter->Parses();
    ASSERT_EQ(2u, parses.size());
    EXPECT_EQ(TParseMode::MapCommands, parses[0].mode);
    EXPECT_TRUE(parses[0].reset);
    EXPECT_EQ("second", parses[1].path);
    EXPECT_FALSE(parses[1].reset);
    EXPECT_EQ((std::vector<std::string>{"Problem with executing preamble script"}), host.Texts(1));
    EXPECT_TRUE(host.Statuses().empty());
}

// Choosing a script sends its map commands; a Run at once after waits
// behind them instead of being refused, while a second test run is.
TEST_F(RunLog, ARunWaitsBehindMapCommandsButNotBehindARun) {
    platform::Event mapping{true, false};
    platform::Event release{true, false};
    // The action keeps the worker inside the first map script until released, so both ExecuteTests
    // calls below arrive while the map commands are still running.
    interpreter->SetScript("first", {kScriptOk, [&](TTestExecuter&) {
                                         mapping.Set();
                                         release.Wait(kRunTimeoutMs);
                                     }});
    ASSERT_EQ(1, engine->ExecuteMapCommands(u"first", u"second"));
    ASSERT_TRUE(mapping.Wait(kRunTimeoutMs));
    ASSERT_EQ(1, engine->ExecuteTests({.scripts = {u"x.tst"}}));
    EXPECT_EQ(0, engine->ExecuteTests({.scripts = {u"y.tst"}})) << "a test run is busy";
    release.Set();
    // After the release, the queued run follows the map scripts, and y.tst, which was refused, is
    // never parsed.
    ASSERT_TRUE(host.WaitFinished(1));
    std::vector<std::string> parsed;
    for (const ParseCall& call : interpreter->Parses()) parsed.push_back(call.path);
    EXPECT_EQ(parsed, (std::vector<std::string>{"first", "second", "x.tst"}));
}

}  // namespace
}  // namespace calvex::test
