/*
 * Exercises ScriptDocument's line editing, clipboard and text search. Most tests build a starting
 * document with DocumentOf, which loads under Recording::Replay so that setup leaves Modified
 * false. They then apply operations under Recording::User and check the texts, current line,
 * selection, markers and undo history. Editing operations take 1-based line numbers and clip them
 * to the existing rows, while SearchRow is 0-based. The FindText fixture gives each test a
 * four-line document whose search state carries from one FindText call to the next, so the order
 * of calls within a test decides each result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptLinesOf.h"
#include "editor/document/ScriptDocument.h"

namespace {

using editor::Recording;
using editor::ScriptDocument;
using editor::SearchDirection;
using Texts = std::vector<std::string>;

// A document of the given lines, loaded as if pasted, with no history.
ScriptDocument DocumentOf(std::initializer_list<const char*> texts) {
    ScriptDocument document;
    document.InsertLines(1, LinesOf(texts), Recording::Replay);
    // Deletes that leftover empty row so the document holds exactly the given texts. Replay keeps
    // the setup from counting as a change, which the tests expecting Modified false rely on.
    document.DeleteLines(document.LineCount(), document.LineCount(), false, Recording::Replay);
    return document;
}

TEST(LineOperations, NewDocumentHasOneEmptyRow) {
    ScriptDocument document;
    EXPECT_EQ(TextsOf(document), Texts{""});
    EXPECT_EQ(document.CurrentLine(), 1);
    EXPECT_FALSE(document.Modified());
}

TEST(LineOperations, InsertEmptyLinesBeforeTheLine) {
    auto document = DocumentOf({"A", "B"});
    document.InsertEmptyLines(2, 3, Recording::User);
    EXPECT_EQ(TextsOf(document), (Texts{"A", "", "", "B"}));
    EXPECT_TRUE(document.Modified());
}

TEST(LineOperations, InsertAtLineZeroCountsAsLineOne) {
    auto document = DocumentOf({"A"});
    document.InsertLines(0, LinesOf({"X"}), Recording::User);
    EXPECT_EQ(TextsOf(document), (Texts{"X", "A"}));
}

TEST(LineOperations, InsertBelowTheScriptAppends) {
    auto document = DocumentOf({"A"});
    // 50 lies past the one-line document, so the lines are appended. The last undo record holds 2,
    // the line the texts actually start at, not the requested 50.
    document.InsertLines(50, LinesOf({"X", "Y"}), Recording::User);
    EXPECT_EQ(TextsOf(document), (Texts{"A", "X", "Y"}));
    EXPECT_EQ(document.History().UndoRecords().back().first, 2);
}

TEST(LineOperations, DeleteMovesCurrentLineToTheNextOrLastLine) {
    auto document = DocumentOf({"A", "B", "C", "D"});
    document.DeleteLines(2, 3, false, Recording::User);
    EXPECT_EQ(TextsOf(document), (Texts{"A", "D"}));
    EXPECT_EQ(document.CurrentLine(), 2);
    document.DeleteLines(2, 2, false, Recording::User);
    EXPECT_EQ(document.CurrentLine(), 1);
}

TEST(LineOperations, DeletingAllLinesLeavesOneEmptyRow) {
    auto document = DocumentOf({"A", "B"});
    // The document never becomes row-less: one empty row is put back and the current line is 1.
    document.DeleteLines(1, 2, false, Recording::User);
    EXPECT_EQ(TextsOf(document), Texts{""});
    EXPECT_EQ(document.CurrentLine(), 1);
}

TEST(LineOperations, OperationsOutsideTheRowsChangeOnlyExistingLines) {
    auto document = DocumentOf({"A", "B"});
    document.DeleteLines(5, 9, false, Recording::User);
    document.ReplaceLines(3, LinesOf({"X"}), Recording::User);
    document.ToggleComment(-4, 0, Recording::User);
    EXPECT_EQ(TextsOf(document), (Texts{"A", "B"}));
    EXPECT_FALSE(document.Modified());

    document.ReplaceLines(2, LinesOf({"X", "Y", "Z"}), Recording::User);
    EXPECT_EQ(TextsOf(document), (Texts{"A", "X"}));
    // The range 2–40 is clipped to 2–2.
    document.DeleteLines(2, 40, false, Recording::User);
    EXPECT_EQ(TextsOf(document), Texts{"A"});
}

TEST(LineOperations, MarkersGoOnExistingLinesOnlyAndAreNoEdit) {
    auto document = DocumentOf({"A", "B"});
    document.SetMarker(2, "B");
    document.SetMarker(0, "B");
    document.SetMarker(3, "B");
    EXPECT_EQ(document.Lines()[0].marker, "");
    EXPECT_EQ(document.Lines()[1].marker, "B");
    EXPECT_EQ(document.LineCount(), 2);
    EXPECT_FALSE(document.Modified());
}

TEST(LineOperations, ReplaceKeepsOtherLines) {
    auto document = DocumentOf({"A", "B", "C"});
    document.ReplaceLines(2, {{"X", "B"}}, Recording::User);
    EXPECT_EQ(document.Lines()[1], (editor::ScriptLine{"X", "B"}));
    EXPECT_EQ(TextsOf(document), (Texts{"A", "X", "C"}));
}

TEST(LineOperations, MoveUpAndDownCarryMarkersAndSelection) {
    ScriptDocument document;
    // Built without DocumentOf, so the new document's empty row stays at the end as a fourth line.
    document.InsertLines(1, {{"A", ""}, {"B", "B"}, {"C", ""}}, Recording::Replay);
    document.MoveLinesUp(2, 3, Recording::User);
    EXPECT_EQ(TextsOf(document), (Texts{"B", "C", "A", ""}));
    EXPECT_EQ(document.Lines()[0].marker, "B");
    EXPECT_EQ(document.Selection(), (editor::LineRange{1, 2}));
    document.MoveLinesDown(1, 1, Recording::User);
    EXPECT_EQ(TextsOf(document), (Texts{"C", "B", "A", ""}));
    EXPECT_EQ(document.Selection(), (editor::LineRange{2, 2}));
}

TEST(LineOperations, MovingPastEitherEndChangesNothingAndRecordsNothing) {
    auto document = DocumentOf({"A", "B"});
    document.MoveLinesUp(1, 2, Recording::User);
    document.MoveLinesDown(2, 2, Recording::User);
    document.MoveLinesDown(1, 7, Recording::User);
    EXPECT_EQ(TextsOf(document), (Texts{"A", "B"}));
    EXPECT_FALSE(document.Modified());
}

TEST(LineOperations, ToggleCommentPutsAndTakesTheMarker) {
    auto document = DocumentOf({"", "LOG 1", "// LOG 2", "   //x"});
    // Each line toggles on its own. "" becomes "//", "LOG 1" becomes "//LOG 1", "// LOG 2" loses
    // its marker, and "   //x" becomes "x".
    document.ToggleComment(1, 4, Recording::User);
    // The blank left after "//" goes with the re-indentation.
    EXPECT_EQ(TextsOf(document), (Texts{"//", "//LOG 1", "LOG 2", "x"}));
}

TEST(LineOperations, ToggleCommentKeepsBlanksBehindTheMarker) {
    auto document = DocumentOf({"FOR I = 1 TO 2", "A", "ENDFOR"});
    // Loading reindents, so "A" inside the FOR block gets four blanks.
    ASSERT_EQ(TextsOf(document)[1], "    A");
    // The marker goes after the block's indentation, and the line's own four blanks stay behind
    // it.
    document.ToggleComment(2, 2, Recording::User);
    EXPECT_EQ(TextsOf(document)[1], "    //    A");
    // Toggling again takes the marker off, and the reindent brings the line back to the block's
    // four blanks.
    document.ToggleComment(2, 2, Recording::User);
    EXPECT_EQ(TextsOf(document)[1], "    A");
}

TEST(LineOperations, EveryChangeReindents) {
    auto document = DocumentOf({"A", "B"});
    // Inserting a FOR above A and B puts both inside the block, each indented by four.
    document.InsertLines(1, LinesOf({"FOR I = 1 TO 2"}), Recording::User);
    EXPECT_EQ(TextsOf(document), (Texts{"FOR I = 1 TO 2", "    A", "    B"}));
    document.InsertLines(3, LinesOf({"  ENDFOR"}), Recording::User);
    EXPECT_EQ(TextsOf(document), (Texts{"FOR I = 1 TO 2", "    A", "ENDFOR", "B"}));
}

TEST(Clipboard, CopyThenPasteCarriesNoBreakpoint) {
    ScriptDocument document;
    document.InsertLines(1, {{"A", ""}, {"B", "B"}, {"C", ""}}, Recording::Replay);
    // Copy keeps each line's marker in the document's clipboard, as the next check shows.
    document.Copy(1, 3);
    ASSERT_EQ(document.Clipboard(), (editor::ScriptLines{{"A", ""}, {"B", "B"}, {"C", ""}}));

    std::vector<std::string> systemClipboard;
    // Only the texts are carried over, so B's marker cannot come back through Paste.
    for (const auto& line : document.Clipboard()) systemClipboard.push_back(line.text);
    document.SetCurrentLine(4);
    document.Paste(systemClipboard);
    EXPECT_EQ(TextsOf(document), (Texts{"A", "B", "C", "A", "B", "C", ""}));
    for (int line = 4; line <= 6; ++line) EXPECT_EQ(document.Lines()[line - 1].marker, "");
    EXPECT_EQ(document.History().UndoCaption(), "Undo: Paste");
    // After the paste, the current line stays on the first pasted line.
    EXPECT_EQ(document.CurrentLine(), 4);
}

TEST(Clipboard, PasteOfNothingEmptiesTheClipboardAndRecordsNothing) {
    auto document = DocumentOf({"A"});
    document.Copy(1, 1);
    // Pasting no texts clears the clipboard filled by Copy and changes no line.
    document.Paste({});
    EXPECT_TRUE(document.Clipboard().empty());
    EXPECT_EQ(TextsOf(document), Texts{"A"});
    EXPECT_FALSE(document.Modified());
}

TEST(Clipboard, PasteBelowTheLastRowAppends) {
    auto document = DocumentOf({"A"});
    document.SetCurrentLine(9);
    document.Paste({"X"});
    EXPECT_EQ(TextsOf(document), (Texts{"A", "X"}));
}

TEST(Clipboard, CutCopiesTheLinesWithTheirMarkers) {
    ScriptDocument document;
    document.InsertLines(1, {{"A", ""}, {"B", "B"}}, Recording::Replay);
    document.Cut(2, 2);
    EXPECT_EQ(document.Clipboard(), (editor::ScriptLines{{"B", "B"}}));
    EXPECT_EQ(TextsOf(document), (Texts{"A", ""}));
    EXPECT_EQ(document.History().UndoCaption(), "Undo: Cut");
}

class FindText : public testing::Test {
protected:
    // Rows are 0-based for SearchRow, while CurrentLine is 1-based.
    ScriptDocument document = DocumentOf({"LOG 1", "SET_SUPPLY 1", "log 2", "TEST_DIGITAL"});
};

TEST_F(FindText, DownwardFromTheTopFindsTheFirstMatch) {
    // A case-insensitive "supply" matches row 1, "SET_SUPPLY 1", after the four characters "SET_".
    // That gives SearchPos 5, and CurrentLine is row 1 plus 1.
    EXPECT_TRUE(document.FindText("supply", SearchDirection::Down, false));
    EXPECT_EQ(document.SearchRow(), 1);
    EXPECT_EQ(document.SearchPos(), 5);
    EXPECT_EQ(document.CurrentLine(), 2);
}

TEST_F(FindText, CaseSensitiveSearchSkipsOtherCase) {
    // With case on, "LOG 1" in row 0 is skipped and "log 2" in row 2 is found.
    EXPECT_TRUE(document.FindText("log", SearchDirection::Down, true));
    EXPECT_EQ(document.SearchRow(), 2);
}

TEST_F(FindText, SearchContinuesAfterTheLastMatchAndWraps) {
    // Each call continues after the last match: row 0, then row 2, then past the end back to row
    // 0.
    EXPECT_TRUE(document.FindText("LOG", SearchDirection::Down, false));
    EXPECT_EQ(document.SearchRow(), 0);
    EXPECT_TRUE(document.FindText("LOG", SearchDirection::Down, false));
    EXPECT_EQ(document.SearchRow(), 2);
    EXPECT_TRUE(document.FindText("LOG", SearchDirection::Down, false));
    EXPECT_EQ(document.SearchRow(), 0);
}

TEST_F(FindText, UpwardSearchStartsAtTheLastRow) {
    // With no earlier row, an upward search starts at row 3, finds row 2, and then goes on to row
    // 0.
    EXPECT_TRUE(document.FindText("log", SearchDirection::Up, false));
    EXPECT_EQ(document.SearchRow(), 2);
    EXPECT_TRUE(document.FindText("log", SearchDirection::Up, false));
    EXPECT_EQ(document.SearchRow(), 0);
}

TEST_F(FindText, OnlyMatchInTheClickedLineIsFoundAfterAFullRound) {
    // The search starts after row 3, goes round all the rows, and comes back to row 3, the only
    // match.
    document.SetSearchRow(3);
    EXPECT_TRUE(document.FindText("DIGITAL", SearchDirection::Down, false));
    EXPECT_EQ(document.SearchRow(), 3);
}

TEST_F(FindText, NoMatchLeavesTheSearchRow) {
    document.SetSearchRow(1);
    // A failed search leaves SearchRow at the row it started from.
    EXPECT_FALSE(document.FindText("absent", SearchDirection::Down, false));
    EXPECT_EQ(document.SearchRow(), 1);
}

}  // namespace
