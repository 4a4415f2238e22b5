/*
 * Checks undo and redo on ScriptDocument. Each user edit records one history entry whose kind
 * names the Undo and Redo captions. Undo restores the lines and clears Modified, and Redo brings
 * the edit back. Edits made with Recording::Replay build the starting document without history. A
 * parameterized table runs the same undo, redo, undo cycle for each kind of edit.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScriptLinesOf.h"
#include "editor/document/ScriptDocument.h"

namespace {

using editor::Recording;
using editor::ScriptDocument;
using editor::ScriptLines;

// Seven lines, 3 and 6 with a breakpoint, no history.
ScriptDocument Numbered() {
    ScriptDocument document;
    document.InsertLines(1, {{"L1", ""}, {"L2", ""}, {"L3", "B"}, {"L4", ""}, {"L5", ""}, {"L6", "B"}, {"L7", ""}},
                         Recording::Replay);
    document.DeleteLines(8, 8, false, Recording::Replay);
    return document;
}

// One edit, and the kind its captions must name.
struct UndoCase {
    const char* name;
    std::function<void(ScriptDocument&)> edit;
    const char* kindName;
};

// InsertLines from the command editor records the same kind as Paste, and deleting through the
// last line is a case of its own.
const UndoCase kCases[] = {
    {"Paste",
     [](ScriptDocument& d) {
         d.SetCurrentLine(3);
         d.Paste({"X", "Y"});
     },
     "Paste"},
    {"InsertFromCommandEditor", [](ScriptDocument& d) { d.InsertLines(2, LinesOf({"X"}), Recording::User); }, "Paste"},
    {"Cut", [](ScriptDocument& d) { d.Cut(2, 3); }, "Cut"},
    {"Delete", [](ScriptDocument& d) { d.DeleteLines(5, 7, false, Recording::User); }, "Delete"},
    {"DeleteAtTheEnd", [](ScriptDocument& d) { d.DeleteLines(6, 7, false, Recording::User); }, "Delete"},
    {"InsertLine", [](ScriptDocument& d) { d.InsertEmptyLines(4, 4, Recording::User); }, "Insert line"},
    {"ToggleComment", [](ScriptDocument& d) { d.ToggleComment(2, 4, Recording::User); }, "Toggle comment"},
    {"MoveUp", [](ScriptDocument& d) { d.MoveLinesUp(5, 6, Recording::User); }, "Move line(s) up"},
    {"MoveDown", [](ScriptDocument& d) { d.MoveLinesDown(2, 3, Recording::User); }, "Move line(s) down"},
    {"Replace",
     [](ScriptDocument& d) {
         d.ReplaceLines(3, {{"X", ""}}, Recording::User);
     },
     "Replace command"},
};

class UndoRedoTest : public testing::TestWithParam<UndoCase> {};

// Each case makes one edit, so after the last undo exactly one record is split between the two
// histories.
TEST_P(UndoRedoTest, UndoRestoresAndRedoRepeatsWithCaptions) {
    const auto& c = GetParam();
    ScriptDocument document = Numbered();
    const ScriptLines before = document.Lines();
    c.edit(document);
    const ScriptLines after = document.Lines();
    ASSERT_NE(after, before);
    const std::string kind = c.kindName;
    EXPECT_EQ(document.History().UndoCaption(), "Undo: " + kind);
    EXPECT_EQ(document.History().RedoCaption(), "Redo");
    EXPECT_TRUE(document.Modified());

    document.Undo();
    EXPECT_EQ(document.Lines(), before);
    EXPECT_EQ(document.History().UndoCaption(), "Undo");
    EXPECT_EQ(document.History().RedoCaption(), "Redo: " + kind);
    // Undoing back to the state without changes also clears Modified.
    EXPECT_FALSE(document.Modified());

    document.Redo();
    EXPECT_EQ(document.Lines(), after);
    EXPECT_EQ(document.History().UndoCaption(), "Undo: " + kind);
    EXPECT_EQ(document.History().RedoCaption(), "Redo");

    document.Undo();
    EXPECT_EQ(document.Lines(), before);
    // Undo, redo and undo only move the one record between the histories, never adding one.
    EXPECT_EQ(document.History().UndoRecords().size() + document.History().RedoRecords().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, UndoRedoTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Undo and Redo with nothing recorded leave the lines and the captions unchanged.
TEST(UndoRedo, EmptyHistoriesChangeNothing) {
    ScriptDocument document = Numbered();
    const ScriptLines before = document.Lines();
    document.Undo();
    document.Redo();
    EXPECT_EQ(document.Lines(), before);
    EXPECT_EQ(document.History().UndoCaption(), "Undo");
    EXPECT_EQ(document.History().RedoCaption(), "Redo");
    EXPECT_FALSE(document.History().CanUndo());
    EXPECT_FALSE(document.History().CanRedo());
}

// A new user edit after an undo drops what could have been redone.
TEST(UndoRedo, NewChangeAfterUndoEmptiesTheRedoHistory) {
    ScriptDocument document = Numbered();
    document.ToggleComment(1, 1, Recording::User);
    document.Undo();
    ASSERT_TRUE(document.History().CanRedo());
    document.InsertEmptyLines(1, 1, Recording::User);
    EXPECT_FALSE(document.History().CanRedo());
}

// Three edits come off newest first, each caption naming the next to undo; after all three the
// document is unmodified again.
TEST(UndoRedo, SeveralChangesUndoneNewestFirst) {
    ScriptDocument document = Numbered();
    const ScriptLines before = document.Lines();
    document.DeleteLines(2, 2, false, Recording::User);
    document.MoveLinesDown(1, 2, Recording::User);
    document.ReplaceLines(1, {{"X", ""}}, Recording::User);
    EXPECT_EQ(document.History().UndoCaption(), "Undo: Replace command");
    document.Undo();
    EXPECT_EQ(document.History().UndoCaption(), "Undo: Move line(s) down");
    document.Undo();
    document.Undo();
    EXPECT_EQ(document.Lines(), before);
    EXPECT_FALSE(document.Modified());
}

// Re-indentation moves the blanks around a comment marker, so toggling
// again is no undo: "// demo" became "demo", and a second toggle "//demo".
TEST(UndoRedo, UndoOfACommentToggleRestoresTheLinesExactly) {
    ScriptDocument document;
    document.InsertLines(1, {{"// demo", ""}, {"IF a = 1", ""}, {"  //   LOG x", "B"}, {"ENDIF", ""}},
                         Recording::Replay);
    document.DeleteLines(5, 5, false, Recording::Replay);
    const ScriptLines before = document.Lines();
    document.ToggleComment(1, 4, Recording::User);
    const ScriptLines toggled = document.Lines();
    ASSERT_NE(toggled, before);
    EXPECT_EQ(document.History().UndoCaption(), "Undo: Toggle comment");
    document.Undo();
    EXPECT_EQ(document.Lines(), before);
    EXPECT_EQ(document.History().RedoCaption(), "Redo: Toggle comment");
    document.Redo();
    EXPECT_EQ(document.Lines(), toggled);
    document.Undo();
    EXPECT_EQ(document.Lines(), before);
}

// NewScript empties both histories, here with one undo and one redo entry pending.
TEST(UndoRedo, NewScriptClearsBothHistories) {
    ScriptDocument document = Numbered();
    document.ToggleComment(1, 1, Recording::User);
    document.ToggleComment(2, 2, Recording::User);
    document.Undo();
    document.NewScript();
    EXPECT_FALSE(document.History().CanUndo());
    EXPECT_FALSE(document.History().CanRedo());
}

}  // namespace
