// The executer's run scenarios again, now with the real interpreter and
// parser over .tdl files: a script passes with LOG, fails (and the run goes
// on) with FAIL, and stops the run with FAIL ..., ABORT_ALL.
#include "ScriptFixture.h"

namespace calvex::test {
namespace {

using Statuses = std::vector<std::pair<int, int>>;

enum Outcome { kPasses, kFails, kStopsRun };

// Each outcome is a real-language script: kFails logs "goes on" after its failure, while
// kStopsRun's failure ends the run before "never".
std::string ScriptFor(Outcome outcome) {
    switch (outcome) {
    case kPasses: return "LOG \"fine\";\n";
    case kFails: return "FAIL \"broken\";\nLOG \"goes on\";\n";
    case kStopsRun: return "FAIL \"broken\", ABORT_ALL;\nLOG \"never\";\n";
    }
    // Reached only for a value outside the enum, which gives an empty script.
    return {};
}

struct RealRunCase {
    const char* name;
    Outcome preparation, preamble, first, second, postamble;
    // Expected in order, compared whole with recorder.Statuses().
    Statuses statuses;
    int result;
    // Whether "Remaining tests are not executed!" must appear exactly once.
    bool remainingNotExecuted;
};

class RealRun : public ScriptFixture, public ::testing::WithParamInterface<RealRunCase> {};

TEST_P(RealRun, GivesStatusesVerdictAndSummary) {
    const RealRunCase& c = GetParam();
    const std::u16string prep = platform::ToUtf16(Write("prep.tdl", ScriptFor(c.preparation)));
    const std::u16string pre = platform::ToUtf16(Write("pre.tdl", ScriptFor(c.preamble)));
    const std::u16string post = platform::ToUtf16(Write("post.tdl", ScriptFor(c.postamble)));
    const std::u16string one = platform::ToUtf16(Write("one.tdl", ScriptFor(c.first)));
    const std::u16string two = platform::ToUtf16(Write("two.tdl", ScriptFor(c.second)));
    const char16_t* scripts[] = {one.c_str(), two.c_str()};
    ASSERT_EQ(1, velExecuteTests(handle, prep.c_str(), pre.c_str(), post.c_str(), scripts, 2, 0, 0));
    // The longer timeout covers five scripts through the real parser.
    ASSERT_TRUE(recorder.WaitFinished(1, 20000));

    EXPECT_EQ(recorder.Statuses(), c.statuses);
    EXPECT_EQ(recorder.Finished().back().first, c.result);
    EXPECT_EQ(LinesWith("Remaining tests are not executed!", 0).size(), c.remainingNotExecuted ? 1u : 0u);
    EXPECT_TRUE(LinesWith("never").empty());
    // A failed preparation gives no statuses and no verdict banner, so only its log line is
    // checked.
    if (c.result == VelPreparationFailed) {
        EXPECT_EQ(LinesWith("Problem during test preparation", 0).size(), 1u);
        return;
    }
    // The verdict banner is the second to last of these texts.
    const auto verdicts = recorder.Texts(3);
    ASSERT_GE(verdicts.size(), 2u);
    EXPECT_EQ(c.result == 0 ? "====                   All tests PASSED                 ===="
                            : "====              One or more tests FAILED              ====",
              verdicts[verdicts.size() - 2]);
}

// A failing preamble or postamble ends the run after test 0 with the remaining tests skipped, the
// same statuses as FirstStopsRun.
INSTANTIATE_TEST_SUITE_P(
    Runs, RealRun,
    ::testing::Values(
        RealRunCase{"AllPass", kPasses, kPasses, kPasses, kPasses, kPasses, {{0, 4}, {0, 0}, {1, 4}, {1, 0}}, 0, false},
        RealRunCase{"FirstFailsRunGoesOn", kPasses, kPasses, kFails, kPasses, kPasses,
                    {{0, 4}, {0, 1}, {1, 4}, {1, 0}}, 1, false},
        RealRunCase{"FirstStopsRun", kPasses, kPasses, kStopsRun, kPasses, kPasses, {{0, 4}, {0, 1}}, 1, true},
        RealRunCase{"PreambleFailsSkipsTest", kPasses, kFails, kPasses, kPasses, kPasses, {{0, 4}, {0, 1}}, 1, true},
        RealRunCase{"PostambleFailsStops", kPasses, kPasses, kPasses, kPasses, kFails, {{0, 4}, {0, 1}}, 1, true},
        RealRunCase{"PreparationFails", kFails, kPasses, kPasses, kPasses, kPasses, {}, VelPreparationFailed, false}),
    [](const ::testing::TestParamInfo<RealRunCase>& info) { return std::string(info.param.name); });

// GLOBAL variables live from script to script of a run and into a re-run;
// a fresh run starts without them.
TEST_F(ScriptFixture, GlobalVariablesLastUntilAFreshRun) {
    const std::u16string set = platform::ToUtf16(Write("set.tdl", "VAR GLOBAL #g = 7;\n"));
    const std::u16string use = platform::ToUtf16(Write("use.tdl", "LOG \"g=#g#\";\n"));
    const char16_t* both[] = {set.c_str(), use.c_str()};
    const char16_t* second[] = {use.c_str()};
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", both, 2, 0, 0));
    ASSERT_TRUE(recorder.WaitFinished(1));
    EXPECT_EQ(recorder.Finished().back().first, 0);
    // The argument 1 selects a re-run; the later call passes 0 for a fresh run.
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", second, 1, 1, 0));  // re-run
    ASSERT_TRUE(recorder.WaitFinished(2));
    EXPECT_EQ(recorder.Finished().back().first, 0);
    // "g=7" is logged once by the first run's use.tdl and once by the re-run.
    EXPECT_EQ(LinesWith("g=7", 0).size(), 2u);
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", second, 1, 0, 0));  // fresh run
    ASSERT_TRUE(recorder.WaitFinished(3));
    // The fresh run fails because #g is no longer known.
    EXPECT_EQ(recorder.Finished().back().first, 1);
    EXPECT_EQ(LinesWith("The variable 'g' is unknown").size(), 1u);
}

}  // namespace
}  // namespace calvex::test
