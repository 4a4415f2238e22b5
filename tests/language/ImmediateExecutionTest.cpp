/*
 * Runs small scripts through the script fixture and checks, from the recorded host lines, that
 * each top-level statement runs as soon as it is parsed. It also checks that a block runs only
 * once its closing word is read, that a syntax check runs nothing but declarations, and that CRLF
 * and very long scripts are handled. The tests expect 0 where a script runs through and 1 where it
 * stops on an error.
 */
#include "ScriptFixture.h"

namespace calvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ImmediateExecution : public ScriptFixture {};

TEST_F(ImmediateExecution, StatementsBeforeAnErrorHaveRun) {
    // The third line ends after '+', so parsing fails there; the result must be 1 and the fourth
    // LOG must never appear.
    EXPECT_EQ(1, Run("LOG \"one\";\nLOG \"two\";\nLOG 1 +;\nLOG \"four\";\n"));
    const std::vector<std::string> lines = recorder.Texts();
    // Gives the index of the first recorded line containing part, or -1 when none does, so
    // comparing two indexes checks the order of output.
    const auto position = [&](const std::string& part) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(position("LOG \"one\""), position("LOG \"two\""));
    EXPECT_LT(position("LOG \"two\""), position("line 3 column 8"));
    EXPECT_EQ(-1, position("four"));
}

TEST_F(ImmediateExecution, EachStatementRunsBeforeTheNextIsRead) {
    // The VAR has run when the line after it is checked for its name.
    EXPECT_EQ(0, Run("VAR #a = 1;\n#a = #a + 1;\nLOG \"#a#\";\n"));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1)  VAR a = 1", "(  2) ASSIGN a = 2", "(  3) LOG \"#a#\" INDENT = 0\t"));
    EXPECT_THAT(recorder.Texts(0), ::testing::Contains("2"));
}

TEST_F(ImmediateExecution, TopLevelBlockRunsAtItsClosingWord) {
    EXPECT_EQ(0, Run("FOR #i { 1 .. 2 }\n  LOG \"in\";\nENDFOR;\nLOG \"after\";\n"));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) FOR: #i = 1", "(  2) LOG \"in\" INDENT = 0\t", "(  1) FOR: #i = 2",
                                              "(  2) LOG \"in\" INDENT = 0\t", "(  4) LOG \"after\" INDENT = 0\t"));
}

TEST_F(ImmediateExecution, ErrorInsideABlockKeepsTheBlockFromRunning) {
    // #nope is undeclared, so the block fails to parse and none of its passes runs; only the LOG
    // before the block appears.
    EXPECT_EQ(1, Run("LOG \"before\";\nFOR #i { 1 .. 2 }\n  #nope = 1;\nENDFOR;\n"));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) LOG \"before\" INDENT = 0\t"));
    EXPECT_THAT(recorder.Texts(4), ::testing::Contains(HasSubstr("Parse error in line 3: The variable 'nope'")));
}

TEST_F(ImmediateExecution, SyntaxCheckRunsNothingButDeclarations) {
    // WAITMS 100000 would stall a real run, but only the VAR line is recorded, so nothing but the
    // declaration was executed.
    EXPECT_EQ(0, Check("VAR #a = 4;\nLOG \"x\";\nWAITMS 100000;\n#a = 2;\n"));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1)  VAR a = 4"));
}

TEST_F(ImmediateExecution, CrLfScriptsCountLinesOnce) {
    EXPECT_EQ(1, Run("LOG \"a\";\r\nLOG \"b\";\r\n\r\nLOG 1 +;\r\n"));
    EXPECT_THAT(LinesWith("Parse error"), ElementsAre(HasSubstr("line 4 column 8")));
    EXPECT_THAT(LinesWith("Parse error"), ElementsAre(HasSubstr("\nLOG 1 +;\n")));
}

// 100000 statements at top level are checked, then 100000 inside a single-pass FOR are run; the
// final LOG must show 100000.
TEST_F(ImmediateExecution, LongScriptsRunAndCheckWithoutDeepRecursion) {
    std::string script = "VAR #a = 0;\n";
    for (int i = 0; i < 100000; ++i) script += "#a = #a + 1;\n";
    EXPECT_EQ(0, Check(script));
    std::string loop = "VAR #a = 0;\nFOR #i { 1 .. 1 }\n";
    for (int i = 0; i < 100000; ++i) loop += "#a = #a + 1;\n";
    EXPECT_EQ(0, Run(loop + "ENDFOR;\nLOG \"#a#\";\n"));
    EXPECT_THAT(recorder.Texts(0), ::testing::Contains("100000"));
}

}  // namespace
}  // namespace calvex::test
