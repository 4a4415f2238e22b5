/*
 * Runs FAIL with each reaction and checks three things: the session verdict, whether the LOG after
 * FAIL still runs, and the _ERROR_ value that LOG prints. Each row's script gets a VAR line before
 * it and a LOG after it that interpolates _ERROR_. A separate test checks the statement line that
 * FAIL logs when it has an INDENT.
 */
#include "CommandFixture.h"

namespace calvex::test {
namespace {

using ::testing::ElementsAre;

// One row: the FAIL statement, the expected Run result, whether the trailing LOG runs, and the
// _ERROR_ value that LOG prints.
struct FailCase {
    const char* script;
    int verdict;                    // the session result
    bool continued;                 // the LOG after FAIL ran
    // _ERROR_ as the LOG line shows it
    int errorSymbol;
};

class FailTable : public CommandFixture, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailTable, ReactionDecidesVerdictAndWhatRuns) {
    const std::string script = std::string("VAR #e = 0;\n") + GetParam().script + "\nLOG \"after #_ERROR_#\";";
    EXPECT_EQ(Run(script), GetParam().verdict);
    const std::string logged = "after " + std::to_string(GetParam().errorSymbol);
    // Rows that stop expect no "after N" line at all. For example, plain FAIL continues with
    // _ERROR_ 2, so exactly one "after 2" line must appear.
    EXPECT_EQ(LinesWith(logged, 0).size(), GetParam().continued ? 1u : 0u);
    EXPECT_EQ(LinesWith("board is broken", 1).size(), 1u);  // the message is logged in every case
}

// Plain FAIL fails the session but keeps running with _ERROR_ 2. IGNORE passes and leaves _ERROR_
// at 0. ABORT and ABORT_ALL fail the session and skip the LOG.
INSTANTIATE_TEST_SUITE_P(Reactions, FailTable,
                         ::testing::Values(FailCase{"FAIL \"board is broken\";", 1, true, 2},
                                           FailCase{"FAIL \"board is broken\", IGNORE;", 0, true, 0},
                                           FailCase{"FAIL \"board is broken\", ABORT;", 1, false, 0},
                                           FailCase{"FAIL \"board is broken\", ABORT_ALL;", 1, false, 0}));

// FAIL with CONTINUE still fails the run. Its statement line drops CONTINUE but keeps INDENT = 3.
TEST_F(CommandFixture, FailLogsItsStatementLineWithTheIndent) {
    EXPECT_EQ(1, Run("FAIL \"short\", CONTINUE, INDENT = 3;"));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) FAIL \"short\" INDENT = 3"));
}

}  // namespace
}  // namespace calvex::test
