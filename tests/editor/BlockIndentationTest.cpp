/*
 * Checks editor::RefreshIndentation against a table of scripts: each case's texts become script
 * lines, get reindented, and are compared as texts with the expected result. A second pass over
 * that result must change nothing. A separate test checks that only leading blanks change, while
 * trailing blanks and each line's second field stay as they were.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/document/BlockIndentation.h"

namespace {

using Texts = std::vector<std::string>;

struct IndentCase {
    const char* name;
    Texts input;
    Texts expected;
};

// Gives every line the second field "B" and returns the texts alone, so the table cases compare
// text only.
Texts Indented(const Texts& input) {
    editor::ScriptLines lines;
    for (const auto& text : input) lines.push_back({text, "B"});
    editor::RefreshIndentation(lines);
    Texts result;
    for (const auto& line : lines) result.push_back(line.text);
    return result;
}

// Each level indents by four spaces, and an end line goes back to its opener's level. A WAITWHILE
// indents only the line after it. In WaitWhileWithCommentInsideFor, both "// poll" and
// "TEST_DIGITAL 1" sit at eight spaces, so a comment does not use up that one line. Keywords match
// in any case and by prefix, which is why "formula" opens a block.
const IndentCase kCases[] = {
    {"ForBlock",
     {"FOR I = 1 TO 3", "  SET_SUPPLY 1, 5.0", "ENDFOR"},
     {"FOR I = 1 TO 3", "    SET_SUPPLY 1, 5.0", "ENDFOR"}},
    {"IfElse", {"IF X > 1", "A", "ELSE", "B", "ENDIF"}, {"IF X > 1", "    A", "ELSE", "    B", "ENDIF"}},
    {"IfElif", {"IF X > 1", "A", "ELIF X > 0", "B", "ENDIF"}, {"IF X > 1", "    A", "ELIF X > 0", "    B", "ENDIF"}},
    {"WaitWhileWithCommentInsideFor",
     {"FOR I = 1 TO 2", "WAITWHILE X < 3", "// poll", "TEST_DIGITAL 1", "LOG \"x\"", "ENDFOR"},
     {"FOR I = 1 TO 2", "    WAITWHILE X < 3", "        // poll", "        TEST_DIGITAL 1", "    LOG \"x\"", "ENDFOR"}},
    {"WaitWhileOutside", {"WAITWHILE X", "A", "B"}, {"WAITWHILE X", "    A", "B"}},
    {"CalibrateVarOpensBlock", {"CALIBRATE VAR X DO", "A", "END"}, {"CALIBRATE VAR X DO", "    A", "END"}},
    {"CalibrateAnalogIsPlain",
     {"FOR I = 1 TO 2", "CALIBRATE ANALOG 1", "ENDFOR"},
     {"FOR I = 1 TO 2", "    CALIBRATE ANALOG 1", "ENDFOR"}},
    {"LeadingEndForKeepsLevelZero",
     {"ENDFOR", "A", "FOR I = 1 TO 2", "B", "ENDFOR"},
     {"ENDFOR", "A", "FOR I = 1 TO 2", "    B", "ENDFOR"}},
    {"MixedCase",
     {"For i = 1 To 2", "if x", "a", "EndIf", "eNdFoR"},
     {"For i = 1 To 2", "    if x", "        a", "    EndIf", "eNdFoR"}},
    {"PrefixMatchOpensOnFormula", {"formula = 1", "a", "end"}, {"formula = 1", "    a", "end"}},
    {"NestedAndOverIndented",
     {"        WHILE X", "\t  IF Y", "          A", "ENDIF", "   ENDWHILE", "   B"},
     {"WHILE X", "    IF Y", "        A", "    ENDIF", "ENDWHILE", "B"}},
    {"UnclosedBlockIndentsToTheEnd", {"FOR I = 1 TO 2", "A", "B"}, {"FOR I = 1 TO 2", "    A", "    B"}},
    // An end keyword inside a WAITWHILE's reach must not push the level
    // below zero for the blocks that follow.
    {"EndAfterWaitWhileKeepsLaterBlocks",
     {"WAITWHILE X", "ENDFOR", "A", "FOR I = 1 TO 2", "B", "ENDFOR"},
     {"WAITWHILE X", "ENDFOR", "A", "FOR I = 1 TO 2", "    B", "ENDFOR"}},
};

class BlockIndentationTest : public testing::TestWithParam<IndentCase> {};

TEST_P(BlockIndentationTest, IndentsByBlocks) { EXPECT_EQ(Indented(GetParam().input), GetParam().expected); }

// Already-indented input must come back the same, so existing leading blanks are replaced rather
// than added to.
TEST_P(BlockIndentationTest, SecondPassChangesNothing) {
    const Texts once = Indented(GetParam().input);
    EXPECT_EQ(Indented(once), once);
}

// Each row's name becomes its test name, so names must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BlockIndentationTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Inside the FOR, "  x  y " becomes "    x  y ": its two leading blanks are replaced by four, and
// the inner and trailing blanks are kept.
TEST(BlockIndentation, ChangesOnlyLeadingBlanksAndKeepsMarkers) {
    editor::ScriptLines lines{{"FOR I = 1 TO 2  ", "B"}, {"  x  y ", ""}, {"ENDFOR", "B"}};
    editor::RefreshIndentation(lines);
    EXPECT_EQ(lines, (editor::ScriptLines{{"FOR I = 1 TO 2  ", "B"}, {"    x  y ", ""}, {"ENDFOR", "B"}}));
}

}  // namespace
