/*
 * Tests ScriptSearch, a search panel bound to a ScriptDocument that moves the document's current
 * line and search row. Enter starts from the top, Again continues from the document's search row,
 * and Step searches in a given direction. Each call returns a SearchOutcome. The tests also cover
 * blank text, the history of entered texts, case sensitivity, and search rows lying outside the
 * script. All tests share a ten-line document built in the fixture's constructor.
 */
#include <gtest/gtest.h>

#include "ScriptLinesOf.h"
#include "editor/document/ScriptSearch.h"

namespace {

using editor::Recording;
using editor::ScriptDocument;
using editor::ScriptSearch;
using editor::SearchDirection;
using editor::SearchOutcome;

// Ten lines with "set" in lines 3 and 8 only (rows 2 and 7).
class SearchPanel : public testing::Test {
protected:
    SearchPanel() {
        document.ReplaceLines(1, LinesOf({"LOG 1;"}), Recording::Replay);
        document.InsertLines(2,
                             LinesOf({"VAR #a;", "SET_SUPPLY [ 1 ] = ON;", "LOG 2;", "LOG 3;", "LOG 4;", "LOG 5;",
                                      "SET_SUPPLY [ 1 ] = OFF;", "END;", "LOG 6;"}),
                             Recording::Replay);
    }
    ScriptDocument document;
    // The search is declared after the document, so the document it binds to is constructed first.
    ScriptSearch search{document};
};

TEST_F(SearchPanel, EnterStartsAtTheTopAndFindAgainWraps) {
    EXPECT_EQ(search.Enter("set"), SearchOutcome::Found);
    EXPECT_EQ(document.CurrentLine(), 3);
    EXPECT_EQ(search.Again("set"), SearchOutcome::Found);
    EXPECT_EQ(document.CurrentLine(), 8);
    EXPECT_EQ(search.Again("set"), SearchOutcome::Found);
    EXPECT_EQ(document.CurrentLine(), 3);
    EXPECT_EQ(search.Step("set", SearchDirection::Up), SearchOutcome::Found);
    EXPECT_EQ(document.CurrentLine(), 8);
    // Enter starts from the top again, whatever row came before.
    EXPECT_EQ(search.Enter("set"), SearchOutcome::Found);
    EXPECT_EQ(document.CurrentLine(), 3);
}

TEST_F(SearchPanel, FindAgainNeedsARowFromASearchOrAClick) {
    // Before any search there is no row to continue from. A failed Enter leaves none either, as
    // the next check shows.
    EXPECT_EQ(search.Again("set"), SearchOutcome::NoSearch);
    EXPECT_EQ(search.Enter("absent"), SearchOutcome::NotFound);
    EXPECT_EQ(search.Again("set"), SearchOutcome::NoSearch);
    document.SetSearchRow(4);  // a click on line 5
    EXPECT_EQ(search.Again("set"), SearchOutcome::Found);
    EXPECT_EQ(document.CurrentLine(), 8);
}

TEST_F(SearchPanel, ClickThenSearchDownStartsBelowTheClickedLine) {
    document.SetSearchRow(2);
    EXPECT_EQ(search.Step("set", SearchDirection::Down), SearchOutcome::Found);
    EXPECT_EQ(document.CurrentLine(), 8);
}

TEST_F(SearchPanel, FailedStepKeepsTheRowToGoOnFrom) {
    EXPECT_EQ(search.Enter("set"), SearchOutcome::Found);
    // Moving the current line does not change the search row.
    document.SetCurrentLine(5);
    EXPECT_EQ(search.Step("absent", SearchDirection::Down), SearchOutcome::NotFound);
    EXPECT_EQ(document.SearchRow(), 2);
    EXPECT_EQ(document.CurrentLine(), 5);
    EXPECT_EQ(search.Step("set", SearchDirection::Down), SearchOutcome::Found);
    EXPECT_EQ(document.CurrentLine(), 8);
}

TEST_F(SearchPanel, BlankTextMovesNothing) {
    document.SetCurrentLine(4);
    // Blank text moves nothing and sets no row, so the Step that follows has nothing to continue
    // and returns NoSearch. The history stays empty.
    EXPECT_EQ(search.Enter(""), SearchOutcome::BlankText);
    EXPECT_EQ(search.Step("", SearchDirection::Down), SearchOutcome::NoSearch);
    EXPECT_EQ(document.CurrentLine(), 4);
    EXPECT_TRUE(search.History().empty());
}

TEST_F(SearchPanel, HistoryKeepsEachTextOnce) {
    search.Enter("set");
    search.Enter("log");
    search.Enter("set");
    search.Enter("set");
    // A repeated text is not added again and keeps its first place, while LastText is the most
    // recently entered text.
    EXPECT_EQ(search.History(), (std::vector<std::string>{"set", "log"}));
    EXPECT_EQ(search.LastText(), "set");
}

TEST_F(SearchPanel, CaseSwitch) {
    EXPECT_EQ(search.Enter("set"), SearchOutcome::Found);
    // With case on, lowercase "set" no longer matches "SET_SUPPLY".
    search.SetCaseSensitive(true);
    EXPECT_EQ(search.Enter("set"), SearchOutcome::NotFound);
    EXPECT_EQ(search.Enter("SET"), SearchOutcome::Found);
}

// A row left from a longer script still starts a bounded round.
TEST_F(SearchPanel, RowBeyondTheScriptWraps) {
    // Row 25 lies past the ten lines, but the search still finds a match.
    document.SetSearchRow(25);
    EXPECT_EQ(search.Step("set", SearchDirection::Down), SearchOutcome::Found);
    EXPECT_EQ(document.CurrentLine(), 8);  // 26 wraps to row 6
    document.SetSearchRow(-7);
    // A negative row with no match ends with NotFound instead of searching without end.
    EXPECT_EQ(search.Step("absent", SearchDirection::Up), SearchOutcome::NotFound);
}

}  // namespace
