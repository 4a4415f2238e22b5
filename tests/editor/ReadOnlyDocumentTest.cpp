// A running script's document is read-only: every change is refused, with
// lines, history, clipboard and files as they were, and works again once
// the run is over; breakpoints, copy and search stay open.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ScriptLinesOf.h"
#include "TempFolder.h"
#include "editor/document/ScriptDocument.h"

namespace {

using editor::Recording;
using editor::ScriptDocument;
using editor::ScriptLines;

// What a change could touch.
struct State {
    // Also the bytes of saved.tdl, which show whether a Save wrote the file.
    ScriptLines lines;
    std::string fileName;
    std::string undoCaption;
    std::string redoCaption;
    bool modified = false;
    ScriptLines clipboard;
    std::string savedBytes;
    // Defaulted equality compares every field, so a refused change must leave all of them as they
    // were.
    bool operator==(const State&) const = default;
};

class ReadOnlyDocument : public testing::Test {
protected:
    // A loaded script with a breakpoint, one change to undo and one to redo,
    // and a copied line.
    ReadOnlyDocument() {
        TempFolder::Write(folder.File("script.tdl"), "L1\nL2\nL3\nL4\n");
        TempFolder::Write(folder.File("other.tdl"), "O1\n");
        document.LoadScript(folder.File("script.tdl"));
        document.SetMarker(3, std::string(ScriptDocument::kBreakpointMarker));
        // The toggle stays to be undone and the undone insert waits to be redone, so Undo and Redo
        // each have something to refuse and then to do.
        document.ToggleComment(1, 1, Recording::User);
        document.InsertEmptyLines(2, 2, Recording::User);
        document.Undo();
        // Copy fills the clipboard, so Paste has lines to insert and a change to the clipboard by
        // Cut shows in State.
        document.Copy(4, 4);
        document.SetCurrentLine(2);
    }

    State StateOf() const {
        return {document.Lines(),
                document.FileName(),
                document.History().UndoCaption(),
                document.History().RedoCaption(),
                document.Modified(),
                document.Clipboard(),
                TempFolder::Read(folder.File("saved.tdl"))};
    }

    TempFolder folder;
    ScriptDocument document;
};

struct ChangeCase {
    const char* name;
    // True when the document took the change.
    std::function<bool(ScriptDocument&, const TempFolder&)> change;
};

// Each change reports whether it was applied: file operations through the ok field of their
// result, the rest as a bool. A Replay insert is refused as well as a User one.
const ChangeCase kChanges[] = {
    {"New", [](ScriptDocument& d, const TempFolder&) { return d.NewScript(); }},
    {"Load", [](ScriptDocument& d, const TempFolder& f) { return d.LoadScript(f.File("other.tdl")).ok; }},
    {"Save", [](ScriptDocument& d, const TempFolder& f) { return d.SaveScript(f.File("saved.tdl")).ok; }},
    {"Insert", [](ScriptDocument& d, const TempFolder&) { return d.InsertLines(2, LinesOf({"X"}), Recording::User); }},
    {"ReplayedInsert",
     [](ScriptDocument& d, const TempFolder&) { return d.InsertLines(2, LinesOf({"X"}), Recording::Replay); }},
    {"InsertEmpty", [](ScriptDocument& d, const TempFolder&) { return d.InsertEmptyLines(2, 3, Recording::User); }},
    {"Delete", [](ScriptDocument& d, const TempFolder&) { return d.DeleteLines(1, 2, false, Recording::User); }},
    {"Replace",
     [](ScriptDocument& d, const TempFolder&) { return d.ReplaceLines(1, LinesOf({"X"}), Recording::User); }},
    {"MoveUp", [](ScriptDocument& d, const TempFolder&) { return d.MoveLinesUp(2, 3, Recording::User); }},
    {"MoveDown", [](ScriptDocument& d, const TempFolder&) { return d.MoveLinesDown(2, 3, Recording::User); }},
    {"ToggleComment", [](ScriptDocument& d, const TempFolder&) { return d.ToggleComment(2, 4, Recording::User); }},
    {"Paste", [](ScriptDocument& d, const TempFolder&) { return d.Paste({"X"}); }},
    {"Cut", [](ScriptDocument& d, const TempFolder&) { return d.Cut(2, 2); }},
    {"Undo", [](ScriptDocument& d, const TempFolder&) { return d.Undo(); }},
    {"Redo", [](ScriptDocument& d, const TempFolder&) { return d.Redo(); }},
};

class ReadOnlyChange : public ReadOnlyDocument, public testing::WithParamInterface<ChangeCase> {};

// The same change is tried twice: refused while read-only with every field kept, then accepted
// once read-only is off, when it must change some field.
TEST_P(ReadOnlyChange, IsRefusedWhileReadOnlyAndWorksAgainAfterwards) {
    const State before = StateOf();
    document.SetReadOnly(true);
    EXPECT_FALSE(GetParam().change(document, folder));
    EXPECT_EQ(StateOf(), before) << "nothing changed";
    document.SetReadOnly(false);
    EXPECT_TRUE(GetParam().change(document, folder));
    EXPECT_NE(StateOf(), before) << "the change is made again";
}

INSTANTIATE_TEST_SUITE_P(Table, ReadOnlyChange, testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused load or save reports kReadOnlyError in its result.
TEST_F(ReadOnlyDocument, RefusedFileOperationsSayWhy) {
    document.SetReadOnly(true);
    EXPECT_EQ(document.LoadScript(folder.File("other.tdl")).error, ScriptDocument::kReadOnlyError);
    EXPECT_EQ(document.SaveScript(folder.File("saved.tdl")).error, ScriptDocument::kReadOnlyError);
}

// The debugger sets breakpoints during a run, and the person still reads,
// copies and searches the script.
TEST_F(ReadOnlyDocument, BreakpointsCopyAndSearchStayOpen) {
    document.SetReadOnly(true);
    document.SetMarker(2, std::string(ScriptDocument::kBreakpointMarker));
    EXPECT_EQ(document.Lines()[1].marker, ScriptDocument::kBreakpointMarker);
    document.Copy(1, 2);
    EXPECT_EQ(document.Clipboard().size(), 2u);
    EXPECT_TRUE(document.FindText("L4", editor::SearchDirection::Down, true));
    EXPECT_EQ(document.CurrentLine(), 4);
    EXPECT_TRUE(document.ReadOnly());
}

}  // namespace
