/*
 * Tests TfrScriptEditor shown on screen, with each outside party replaced by a recorder:
 * DebuggerRecorder keeps every debugger command the editor sends, RecordingPromptService answers
 * its questions, the SetEvents callbacks log line shows, run-state notices, aborts, syntax checks
 * and saves, and the file chooser returns chosen. Scripts are written as CRLF files into a folder
 * made by mkdtemp and removed after each test. Load clears the recorded commands after loading, so
 * each test sees only the commands its own steps caused. The tests cover the actions, file load
 * and save, line operations with undo, the clipboard, the lock while running, typed control
 * characters, breakpoints sent again after edits, scrolling, debugger stops, the command editor
 * and search.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "QStringPrinter.h"
#include "RecordingPromptService.h"
#include "RenderedColour.h"
#include "Screenshot.h"
#include "editor/CommandEditorForm.h"
#include "editor/CommandListPanel.h"
#include "editor/ScriptDebugCallback.h"
#include "editor/ScriptEditorFrame.h"
#include "editor/ScriptGridModel.h"
#include "editor/ScriptSearchPanel.h"

namespace {

using editor::Recording;
using Answer = PromptService::Answer;

// What the editor sent to the engine's debugger.
struct DebugCommand {
    // The command kind as the editor passed it to Debugger.
    VelDebugCommand command;
    QString text;
    // Kept apart from text because a null and an empty QString compare equal, so == alone could
    // not tell whether the editor sent a null text.
    bool nullText;
    int value;
    bool operator==(const DebugCommand&) const = default;
};

// gtest calls this to print a DebugCommand in failure messages; a null text prints as null and
// other text is quoted.
void PrintTo(const DebugCommand& c, std::ostream* out) {
    *out << "{" << c.command << ", " << (c.nullText ? "null" : '"' + c.text.toStdString() + '"') << ", " << c.value
         << "}";
}

class DebuggerRecorder : public IScriptDebugger {
public:
    void Debugger(VelDebugCommand command, const QString& text, int value) override {
        // Records each call in order, with text.isNull() captured at the moment of the call.
        commands.push_back({command, text, text.isNull(), value});
    }
    std::vector<DebugCommand> commands;
};

// Builders for expected commands. kClear carries an empty, not a null, text, as the editor's clear
// sends.
DebugCommand Add(const QString& file, int line) { return {VelDebugAddBreakpoint, file, false, line}; }
DebugCommand Remove(const QString& file, int line) { return {VelDebugRemoveBreakpoint, file, false, line}; }
const DebugCommand kClear{VelDebugClear, QStringLiteral(""), false, 0};

class ScriptEditorFrameTest : public ::testing::Test {
protected:
    ScriptEditorFrameTest() {
        // mkdtemp replaces the XXXXXX of this writable array in place and returns it, which gives
        // the folder's path.
        char pattern[] = "/tmp/editor-view-XXXXXX";
        folder = ::mkdtemp(pattern);
        // The scroll fixture later corrects the height from the measured viewport, so its row
        // count does not depend on these numbers.
        frame.resize(640, 24 + 20 * 19 + 4);
        frame.show();
        QCoreApplication::processEvents();
        // The callbacks in order: the line-shown counter, the run-state notice, the debugger
        // getter that hands back the recorder, abort, syntax check with the file name, and saved
        // with the file name. Tests compare the recorded strings exactly.
        frame.SetEvents({[this] { ++linesShown; }, [this] { calls.push_back("RunState"); },
                         [this]() -> IScriptDebugger* { return &engine; }, [this] { calls.push_back("Abort"); },
                         [this](const QString& name) { calls.push_back("CheckSyntax " + name.toStdString()); },
                         [this](const QString& name) { saved.push_back(name); }});
        // Every file dialog is recorded and answers chosen; an empty chosen acts as a cancelled
        // dialog, as CancelledSaveChangesNothing shows.
        frame.SetFileChooser([this](TfrScriptEditor::FileDialog dialog, const QString& dir, const QString& name) {
            dialogs.push_back({dialog, dir, name});
            return chosen;
        });
        // Empties the system clipboard so no earlier test's text reaches this one.
        QApplication::clipboard()->clear();
    }
    ~ScriptEditorFrameTest() override { std::filesystem::remove_all(folder); }

    QString Path(const char* name) const { return QString::fromStdString((folder / name).string()); }
    // Binary mode writes the CRLF breaks byte for byte.
    QString Write(const char* name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return Path(name);
    }
    std::string Read(const QString& path) {
        std::ifstream in(path.toStdString(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Loads the lines as a script file, each ended by a line break.
    QString Load(std::initializer_list<const char*> lines) {
        std::string bytes;
        for (const char* line : lines) bytes += std::string(line) + "\r\n";
        const QString path = Write("script.tdl", bytes);
        frame.LoadScript(path);
        engine.commands.clear();
        return path;
    }
    QString Cell(int row, int column) const { return frame.ScriptGrid->model()->index(row, column).data().toString(); }
    std::vector<std::string> Texts() const { return frame.Document().Texts(); }
    QAction* Action(const char* name) const { return frame.findChild<QAction*>(QString::fromLatin1(name)); }
    void Type(char16_t code) {
        // Qt::Key_unknown with the character as text means the grid sees only the character code,
        // so control codes such as 4 or 20 reach it as typed characters. The event goes straight
        // to the grid, whatever has focus.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(code)));
        QCoreApplication::sendEvent(frame.ScriptGrid, &key);
    }
    // A double-click in a column of a line, as the mouse makes it.
    void DoubleClick(int line, int column) {
        QTableView* grid = frame.ScriptGrid;
        const QPoint at = grid->visualRect(grid->model()->index(line - 1, column)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &release);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &twice);
    }

    struct Dialog {
        TfrScriptEditor::FileDialog kind;
        QString dir;
        QString name;
    };

    RecordingPromptService prompts;
    std::filesystem::path folder;
    // true builds the frame with its New and Open file buttons; ScriptEditorFrameButtons builds it
    // with false.
    TfrScriptEditor frame{nullptr, true};
    DebuggerRecorder engine;
    int linesShown = 0;
    std::vector<std::string> calls;
    std::vector<QString> saved;
    std::vector<Dialog> dialogs;
    // The name the file chooser returns.
    QString chosen;
};

// ---- the frame as built ----

TEST_F(ScriptEditorFrameTest, StartsWithOneNumberedRowInThreeColumns) {
    // A new frame holds a single empty line numbered 1 in three columns; the first two columns are
    // 24 and 50 wide.
    EXPECT_EQ(frame.ScriptGrid->model()->rowCount(), 1);
    EXPECT_EQ(frame.ScriptGrid->model()->columnCount(), 3);
    EXPECT_EQ(Cell(0, TScriptGridModel::kNumberColumn), QStringLiteral("1"));
    EXPECT_EQ(frame.ScriptGrid->columnWidth(0), 24);
    EXPECT_EQ(frame.ScriptGrid->columnWidth(1), 50);
    EXPECT_EQ(frame.CurrentLine(), 1);
    EXPECT_TRUE(frame.Editable());
    EXPECT_TRUE(frame.FileName().isEmpty());
}

// One action's object name, its text, its tooltip, its key sequence as text, and whether it is
// enabled on a fresh frame.
struct ActionCase {
    const char* name;
    const char* caption;
    const char* hint;
    const char* shortcut;
    bool enabled;
};

class ScriptEditorActionTest : public ScriptEditorFrameTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ScriptEditorActionTest, HasItsCaptionHintKeyAndFirstState) {
    const ActionCase& expected = GetParam();
    QAction* action = Action(expected.name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromLatin1(expected.caption));
    EXPECT_EQ(action->toolTip(), QString::fromLatin1(expected.hint));
    EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(expected.shortcut)));
    EXPECT_EQ(action->isEnabled(), expected.enabled);
}

// Each case is named by the action. The only actions disabled at first are Save, Paste, Check
// syntax, Undo, Redo, Run and Abort. acDelete's text is its object name.
INSTANTIATE_TEST_SUITE_P(
    Actions, ScriptEditorActionTest,
    ::testing::Values(
        ActionCase{"acNew", "New", "New File", "Ctrl+N", true},
        ActionCase{"acOpen", "Open", "Open File", "Ctrl+O", true},
        ActionCase{"acSave", "Save", "Save", "Ctrl+S", false},
        ActionCase{"acSaveAs", "Save as ...", "Save as ...", "", true},
        ActionCase{"acCopy", "Copy", "Copy", "Ctrl+C", true}, ActionCase{"acPaste", "Paste", "Paste", "Ctrl+V", false},
        ActionCase{"acCut", "Cut", "Cut", "Ctrl+X", true}, ActionCase{"acUp", "Up", "Move one line up", "Ctrl+U", true},
        ActionCase{"acDown", "Down", "Move one line down", "Ctrl+D", true},
        ActionCase{"acInsert", "Insert Line", "Insert Line", "Ctrl+I", true},
        ActionCase{"acDelete", "acDelete", "Delete (Bksp)", "", true},
        ActionCase{"acToggleComment", "Toggle Comment", "Toggle comment", "Ctrl+T", true},
        ActionCase{"acSyntaxCheck", "Check syntax", "Check syntax", "", false},
        ActionCase{"acUndo", "Undo", "Undo", "Ctrl+Z", false}, ActionCase{"acRedo", "Redo", "Redo", "Ctrl+Y", false},
        ActionCase{"acRun", "Run", "Run", "", false}, ActionCase{"acAbort", "Abort", "Abort", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives "|" for a separator and the object name for any other action, so one joined string shows
// both order and grouping.
QStringList Captions(const QList<QAction*>& actions) {
    QStringList names;
    for (QAction* action : actions) names.push_back(action->isSeparator() ? QStringLiteral("|") : action->objectName());
    return names;
}

TEST_F(ScriptEditorFrameTest, ToolbarAndPopupMenuInTheirOrder) {
    EXPECT_NE(frame.findChild<QToolButton*>(QStringLiteral("NewFileBtn")), nullptr);
    // The toolbar groups the file, clipboard, line, undo and run actions. The popup menu holds a
    // subset without the file and run actions.
    EXPECT_EQ(Captions(frame.ToolBar->actions()).join(QLatin1Char(' ')),
              QStringLiteral("acNew acOpen acSave acSaveAs | acCopy acPaste acCut | acUp acDown acInsert acDelete "
                             "acToggleComment acSyntaxCheck | acUndo acRedo | acRun acAbort"));
    EXPECT_EQ(Captions(frame.ScriptGridPopupMenu->actions()).join(QLatin1Char(' ')),
              QStringLiteral("acUndo acRedo | acCopy acPaste acCut | acUp acDown acInsert acToggleComment"));
}

TEST(ScriptEditorFrameButtons, WithoutFileButtonsTheirKeysStillWork) {
    RecordingPromptService prompts;
    // Built without file buttons, the frame's toolbar starts at acSave, but acNew and acOpen stay
    // on the frame, so their keys still work.
    TfrScriptEditor frame(nullptr, false);
    frame.show();
    EXPECT_EQ(frame.findChild<QToolButton*>(QStringLiteral("NewFileBtn")), nullptr);
    EXPECT_EQ(frame.findChild<QToolButton*>(QStringLiteral("OpenFileBtn")), nullptr);
    EXPECT_EQ(Captions(frame.ToolBar->actions()).first(), QStringLiteral("acSave"));
    EXPECT_TRUE(frame.actions().contains(frame.acNew));
    EXPECT_TRUE(frame.actions().contains(frame.acOpen));
    frame.InsertLines(1, 2, nullptr, Recording::User);
    // The inserted lines make the script modified, so New asks first. With no queued answer the
    // service gives its default, and the frame ends with one line.
    frame.acNew->trigger();  // asks: the script is modified
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(frame.Document().LineCount(), 1);
}

// ---- file ----

TEST_F(ScriptEditorFrameTest, LoadShowsTheLinesAndPointsPastTheLast) {
    const QString path = Write("two.tdl", "SET_SUPPLY 1\r\nFOR I = 1 TO 2\r\nLOG I\r\nENDFOR\r\n");
    // The four lines load into four rows, and the load reports 5, the line after the last. "LOG I"
    // inside the FOR is shown indented by four spaces.
    EXPECT_EQ(frame.LoadScript(path), 5);
    EXPECT_EQ(frame.ScriptGrid->model()->rowCount(), 4);
    EXPECT_EQ(Cell(2, TScriptGridModel::kTextColumn), QStringLiteral("    LOG I"));
    EXPECT_EQ(Cell(3, TScriptGridModel::kNumberColumn), QStringLiteral("4"));
    EXPECT_EQ(frame.FileName(), path);
    EXPECT_EQ(frame.ShortName(), QStringLiteral("two.tdl"));
    EXPECT_TRUE(frame.acSyntaxCheck->isEnabled());
    // The load sends only kClear, since the new script has no breakpoints yet.
    EXPECT_EQ(engine.commands, std::vector<DebugCommand>{kClear}) << "a load clears the engine's breakpoints";
}

TEST_F(ScriptEditorFrameTest, AFileThatCannotBeReadIsReported) {
    // A script is loaded first, so the failed load is seen to reset the grid, the file name and
    // the syntax check.
    Load({"LOG 1"});
    // A file that cannot be opened makes LoadScript report -1, after an error message naming the
    // path.
    EXPECT_EQ(frame.LoadScript(Path("missing.tdl")), -1);
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].icon, PromptService::Icon::Error);
    EXPECT_EQ(prompts.prompts[0].text, QStringLiteral("Cannot open script file '%1'").arg(Path("missing.tdl")));
    EXPECT_EQ(frame.ScriptGrid->model()->rowCount(), 1);
    EXPECT_TRUE(frame.FileName().isEmpty());
    EXPECT_FALSE(frame.acSyntaxCheck->isEnabled());
}

struct QuestionCase {
    const char* name;
    bool sameFile;
    const char* question;
};

class ScriptEditorQuestionTest : public ScriptEditorFrameTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(ScriptEditorQuestionTest, UnsavedChangesAreKeptOnNo) {
    const QString path = Load({"LOG 1"});
    const QString other = Write("other.tdl", "LOG 2\r\n");
    frame.InsertLines(1, 1, nullptr, Recording::User);
    prompts.answers = {Answer::No};
    // No keeps the edited script, and LoadScript reports 0. The question differs between reloading
    // the same file and loading another.
    EXPECT_EQ(frame.LoadScript(GetParam().sameFile ? path : other), 0);
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].title, QStringLiteral("Script Editor"));
    EXPECT_EQ(prompts.prompts[0].text, QString::fromLatin1(GetParam().question));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"", "LOG 1"}));
    EXPECT_TRUE(frame.Modified());
}

INSTANTIATE_TEST_SUITE_P(
    Questions, ScriptEditorQuestionTest,
    ::testing::Values(QuestionCase{"OtherFile", false, "Current script file is not saved. Discard changes?"},
                      QuestionCase{"SameFile", true,
                                   "The script file is modified in the editor and is not saved. Reload from disk?"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptEditorFrameTest, SaveOfANewScriptAsksForTheNameAndAddsTheExtension) {
    // On a new, empty script the command goes before its one empty line, so the saved file holds
    // "LOG 1" and an empty line.
    frame.OnCommandLine(true, QStringLiteral("LOG 1"));
    chosen = Path("new");
    frame.SetScriptDir(QString::fromStdString(folder.string()));
    // A script without a name opens the Save dialog in the script folder; "new" is saved as
    // "new.tdl". Saving calls the saved callback, turns Save off and enables Check syntax.
    frame.acSave->trigger();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, TfrScriptEditor::FileDialog::Save);
    EXPECT_EQ(dialogs[0].dir, QString::fromStdString(folder.string()));
    EXPECT_EQ(frame.FileName(), Path("new.tdl"));
    EXPECT_EQ(Read(Path("new.tdl")), "LOG 1\r\n\r\n");
    EXPECT_EQ(saved, std::vector<QString>{Path("new.tdl")});
    EXPECT_FALSE(frame.acSave->isEnabled());
    EXPECT_FALSE(frame.Modified());
    EXPECT_TRUE(frame.acSyntaxCheck->isEnabled());
}

TEST_F(ScriptEditorFrameTest, SaveOfALoadedScriptWritesWithoutADialog) {
    const QString path = Load({"LOG 1", "LOG 2"});
    frame.SelectLines(2, 2);
    frame.acToggleComment->trigger();
    EXPECT_TRUE(frame.acSave->isEnabled());
    frame.acSave->trigger();
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(Read(path), "LOG 1\r\n//LOG 2\r\n");
    EXPECT_EQ(saved, std::vector<QString>{path});
}

TEST_F(ScriptEditorFrameTest, CancelledSaveChangesNothing) {
    frame.OnCommandLine(true, QStringLiteral("LOG 1"));
    chosen.clear();
    // An empty chosen makes the save return false and leaves the script modified, with no saved
    // callback.
    EXPECT_FALSE(frame.SaveScript(true));
    EXPECT_TRUE(frame.Modified());
    EXPECT_TRUE(saved.empty());
}

// A script that cannot be written must not look saved: it keeps its old
// name and its changes, and the owner is not told it was saved.
TEST_F(ScriptEditorFrameTest, AScriptThatCannotBeWrittenIsReportedAndKeepsItsName) {
    const QString path = Load({"LOG 1"});
    frame.OnCommandLine(true, QStringLiteral("LOG 0"));
    // A folder where the file would go: the folder's, but not writable as a file.
    std::filesystem::create_directory(folder / "copy.tdl");
    chosen = Path("copy.tdl");
    frame.SetScriptDir(QString::fromStdString(folder.string()));
    // true opens the dialog even though the script has a name; the write then fails.
    EXPECT_FALSE(frame.SaveScript(true));
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].icon, PromptService::Icon::Error);
    EXPECT_TRUE(prompts.prompts[0].text.startsWith(QStringLiteral("Cannot write script file '%1'").arg(chosen)));
    // The script keeps its old name, its changes and an enabled Save; the file on disk is
    // unchanged.
    EXPECT_EQ(frame.FileName(), path);
    EXPECT_TRUE(frame.Modified());
    EXPECT_TRUE(frame.acSave->isEnabled());
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(Read(path), "LOG 1\r\n");
}

TEST_F(ScriptEditorFrameTest, ShowScriptLineLoadsAnotherFileFromTheScriptFolder) {
    Load({"LOG 1"});
    Write("other.tdl", "A\r\nB\r\nC\r\n");
    frame.SetScriptDir(QString::fromStdString(folder.string()));
    frame.ShowScriptLine(2, QStringLiteral("other.tdl"));
    EXPECT_EQ(frame.FileName(), Path("other.tdl"));
    EXPECT_EQ(frame.ScriptGrid->selectionModel()->selectedRows().value(0).row(), 1);
    EXPECT_EQ(linesShown, 1);
    frame.ShowScriptLine(3, QStringLiteral("other.tdl"));
    EXPECT_EQ(frame.ScriptGrid->selectionModel()->selectedRows().value(0).row(), 2);
    EXPECT_EQ(linesShown, 2);
}

// ---- line operations through the actions ----

TEST_F(ScriptEditorFrameTest, ActionsWorkOnTheSelectedLines) {
    Load({"A", "B", "C", "D"});
    frame.SelectLines(2, 3);
    frame.acDown->trigger();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "D", "B", "C"}));
    EXPECT_EQ(frame.ScriptGrid->selectionModel()->selectedRows().size(), 2) << "the moved lines stay selected";
    frame.acUp->trigger();
    frame.acUp->trigger();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"B", "C", "A", "D"}));
    // Comment and Delete act on the moved pair: B and C become //B and //C, then are deleted,
    // leaving A D. Delete puts nothing on the clipboard.
    frame.acToggleComment->trigger();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"//B", "//C", "A", "D"}));
    frame.acDelete->trigger();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(QApplication::clipboard()->text(), QString()) << "Delete does not copy";
}

TEST_F(ScriptEditorFrameTest, UndoAndRedoCarryTheCaptionOfTheChange) {
    Load({"A", "B"});
    frame.SelectLines(1, 1);
    // Each recorded change puts its caption on Undo. After the comment and the move down, the
    // script reads B, //A.
    frame.acToggleComment->trigger();
    EXPECT_EQ(frame.acUndo->text(), QStringLiteral("Undo: Toggle comment"));
    EXPECT_TRUE(frame.acUndo->isEnabled());
    frame.acDown->trigger();
    EXPECT_EQ(frame.acUndo->text(), QStringLiteral("Undo: Move line(s) down"));
    // Undo moves that caption to Redo and shows the change before it on Undo.
    frame.acUndo->trigger();
    EXPECT_EQ(frame.acRedo->text(), QStringLiteral("Redo: Move line(s) down"));
    EXPECT_EQ(frame.acUndo->text(), QStringLiteral("Undo: Toggle comment"));
    frame.acUndo->trigger();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "B"}));
    // With nothing left to undo, the plain caption is back, and Save is off because the script
    // matches the file again.
    EXPECT_EQ(frame.acUndo->text(), QStringLiteral("Undo"));
    EXPECT_FALSE(frame.acUndo->isEnabled());
    EXPECT_FALSE(frame.acSave->isEnabled()) << "nothing left to undo: unmodified";
    // Two redos bring back both changes: B, //A.
    frame.acRedo->trigger();
    frame.acRedo->trigger();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"B", "//A"}));
    EXPECT_FALSE(frame.acRedo->isEnabled());
}

TEST_F(ScriptEditorFrameTest, CopyFillsBothClipboardsWithoutBreakpointsOnPaste) {
    Load({"SET_SUPPLY 1", "SET_SUPPLY 2", "SET_SUPPLY 3"});
    DoubleClick(2, TScriptGridModel::kMarkerColumn);
    frame.SelectLines(1, 3);
    frame.acCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("SET_SUPPLY 1\nSET_SUPPLY 2\nSET_SUPPLY 3"));
    EXPECT_EQ(frame.ClipCount(), 3);
    EXPECT_TRUE(frame.acPaste->isEnabled());
    frame.SelectLines(1, 1);
    frame.ScriptGrid->clicked(frame.ScriptGrid->model()->index(0, 2));
    frame.acPaste->trigger();
    // The three copied lines are added, six in all, and only the original line keeps a breakpoint.
    EXPECT_EQ(frame.Document().LineCount(), 6);
    int breakpoints = 0;
    for (const auto& line : frame.Document().Lines()) breakpoints += line.marker == "B";
    EXPECT_EQ(breakpoints, 1) << "pasted lines carry no breakpoint";
    EXPECT_EQ(frame.acUndo->text(), QStringLiteral("Undo: Paste"));
}

TEST_F(ScriptEditorFrameTest, PasteTakesTheSystemClipboardLineByLine) {
    Load({"A"});
    QApplication::clipboard()->setText(QStringLiteral("X\r\nY\r\n"));
    frame.acPaste->setEnabled(true);
    frame.acPaste->trigger();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "X", "Y"})) << "pasted at the line after the last";
    EXPECT_EQ(frame.ClipCount(), 2);
}

TEST_F(ScriptEditorFrameTest, PasteOfAnEmptyClipboardChangesNothing) {
    Load({"A"});
    frame.acPaste->setEnabled(true);
    // Paste with an empty clipboard leaves the script unmodified and turns Paste off.
    frame.acPaste->trigger();
    EXPECT_EQ(Texts(), std::vector<std::string>{"A"});
    EXPECT_FALSE(frame.Modified());
    EXPECT_FALSE(frame.acPaste->isEnabled());
}

TEST_F(ScriptEditorFrameTest, CutCopiesToTheSystemClipboard) {
    Load({"A", "B", "C"});
    frame.SelectLines(2, 3);
    // Cut removes B and C and puts "B\nC" on the clipboard as one Cut step.
    frame.acCut->trigger();
    EXPECT_EQ(Texts(), std::vector<std::string>{"A"});
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("B\nC"));
    EXPECT_EQ(frame.acUndo->text(), QStringLiteral("Undo: Cut"));
}

TEST_F(ScriptEditorFrameTest, ReplaceAndInsertOutsideTheRowsAreBounded) {
    Load({"A", "B"});
    const std::vector<QString> texts{QStringLiteral("X"), QStringLiteral("Y")};
    // A replace wholly past the last line changes nothing and does not mark the script modified.
    frame.ReplaceLines(7, 8, &texts, Recording::User);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(frame.Modified());
    frame.ReplaceLines(2, 3, &texts, Recording::User);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "X"})) << "only the existing line is replaced";
    // An insert far past the end adds both texts after the last line: A X X Y.
    frame.InsertLines(50, 51, &texts, Recording::User);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "X", "X", "Y"}));
}

TEST_F(ScriptEditorFrameTest, CommandLineInsertsOrReplacesTheCurrentLine) {
    Load({"A", "B"});
    frame.SelectLines(2, 2);
    frame.ScriptGrid->clicked(frame.ScriptGrid->model()->index(1, 2));
    // false replaces the current line; true inserts before it, so LOG 1 lands above LOG 2.
    frame.OnCommandLine(false, QStringLiteral("LOG 2"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "LOG 2"}));
    EXPECT_EQ(frame.acUndo->text(), QStringLiteral("Undo: Replace command"));
    frame.OnCommandLine(true, QStringLiteral("LOG 1"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "LOG 1", "LOG 2"}));
    // After a failed load there is no current line, and an insert adds nothing to the single empty
    // line.
    frame.LoadScript(Path("missing.tdl"));
    frame.OnCommandLine(true, QStringLiteral("LOG 3"));
    EXPECT_EQ(Texts(), std::vector<std::string>{""}) << "no current line after a failed load";
}

// ---- running ----

TEST_F(ScriptEditorFrameTest, WhileRunningOnlyRunAndAbortStay) {
    Load({"A", "B"});
    frame.SelectLines(1, 1);
    frame.acToggleComment->trigger();
    // After the comment and the copy, Save, Undo and Paste have something to act on once the lock
    // is lifted.
    frame.acCopy->trigger();
    frame.acRun->setEnabled(true);
    // false locks editing: every edit and file action is off, and Run keeps the state it had.
    frame.SetRunning(false);
    for (const char* name : {"acNew", "acOpen", "acSave", "acSaveAs", "acCopy", "acPaste", "acCut", "acUp", "acDown",
                             "acInsert", "acDelete", "acToggleComment", "acSyntaxCheck", "acUndo", "acRedo"})
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    EXPECT_TRUE(frame.acRun->isEnabled());
    // u'y', the undo key, and code 20, the comment key, change nothing while editing is locked.
    Type(u'y');
    Type(20);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"//A", "B"})) << "typed keys change nothing while running";
    // Unlocking brings back each action in the state the script calls for: Redo has nothing to
    // redo, and Check syntax waits for a saved script.
    frame.SetRunning(true);
    EXPECT_TRUE(frame.acSave->isEnabled());
    EXPECT_TRUE(frame.acPaste->isEnabled());
    EXPECT_TRUE(frame.acUndo->isEnabled());
    EXPECT_FALSE(frame.acRedo->isEnabled()) << "nothing to redo";
    EXPECT_FALSE(frame.acSyntaxCheck->isEnabled()) << "modified";
}

struct KeyCase {
    const char* name;
    char16_t code;
    std::vector<std::string> texts;
};

class ScriptEditorKeyTest : public ScriptEditorFrameTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ScriptEditorKeyTest, TypedCharacterRunsItsOperation) {
    Load({"A", "B", "C"});
    frame.SelectLines(2, 2);
    frame.ScriptGrid->clicked(frame.ScriptGrid->model()->index(1, 2));
    frame.ScriptGrid->setFocus();
    Type(GetParam().code);
    EXPECT_EQ(Texts(), GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(Keys, ScriptEditorKeyTest,
                         ::testing::Values(KeyCase{"MoveDown", 4, {"A", "C", "B"}}, KeyCase{"Backspace", 8, {"A", "C"}},
                                           KeyCase{"Insert", 9, {"A", "", "B", "C"}},
                                           KeyCase{"Comment", 20, {"A", "//B", "C"}},
                                           KeyCase{"MoveUp", 21, {"B", "A", "C"}}, KeyCase{"Cut", 24, {"A", "C"}},
                                           KeyCase{"OtherLetter", u'x', {"A", "B", "C"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptEditorFrameTest, TheLetterYUndoesAsCtrlZDoes) {
    Load({"A", "B"});
    frame.SelectLines(1, 1);
    frame.acToggleComment->trigger();
    // 'y' undoes the comment, 25 brings it back, and 26 undoes it again.
    Type(u'y');
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "B"}));
    Type(25);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"//A", "B"}));
    Type(26);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(ScriptEditorFrameTest, RunContinuesAndAbortTellsTheOwner) {
    frame.acRun->setEnabled(true);
    frame.acAbort->setEnabled(true);
    // Run sends Continue with an empty text, then turns itself off.
    frame.acRun->trigger();
    EXPECT_EQ(engine.commands, (std::vector<DebugCommand>{{VelDebugContinue, QStringLiteral(""), false, 0}}));
    EXPECT_FALSE(frame.acRun->isEnabled());
    frame.acAbort->trigger();
    // The owner receives two run-state notices, then the abort. Abort sends the debugger nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"RunState", "RunState", "Abort"}));
    EXPECT_EQ(engine.commands.size(), 1u) << "Abort sends no debugger command";
}

TEST_F(ScriptEditorFrameTest, CheckSyntaxHandsTheFileToTheOwner) {
    const QString path = Load({"A"});
    // Check syntax hands the owner the loaded file's full path.
    frame.acSyntaxCheck->trigger();
    EXPECT_EQ(calls, std::vector<std::string>{"CheckSyntax " + path.toStdString()});
}

// ---- breakpoints ----

TEST_F(ScriptEditorFrameTest, DoubleClickInTheMarkerColumnTogglesABreakpoint) {
    const QString path = Load({"SET_SUPPLY 1", "LOG 2;"});
    // Each double-click in the marker column flips the line's marker and sends Add or Remove with
    // the file's path and the 1-based line.
    DoubleClick(1, TScriptGridModel::kMarkerColumn);
    EXPECT_EQ(frame.Document().Lines()[0].marker, "B");
    DoubleClick(1, TScriptGridModel::kMarkerColumn);
    EXPECT_EQ(frame.Document().Lines()[0].marker, "");
    EXPECT_EQ(engine.commands, (std::vector<DebugCommand>{Add(path, 1), Remove(path, 1)}));
    // A double-click in the text column sets no breakpoint.
    DoubleClick(2, TScriptGridModel::kTextColumn);
    EXPECT_EQ(frame.Document().Lines()[1].marker, "") << "only the marker column sets breakpoints";
}

TEST_F(ScriptEditorFrameTest, LinesThatCannotStopGetNoBreakpoint) {
    // The empty line, the comment, and the lines starting VAR, map or Var get no marker.
    // VARIABLE_LOG does, so only one Add is sent.
    Load({"", "  // note", "VAR x", "map $A = 1", "Var y", "VARIABLE_LOG"});
    for (int line = 1; line <= 6; ++line) DoubleClick(line, TScriptGridModel::kMarkerColumn);
    std::vector<std::string> markers;
    for (const auto& line : frame.Document().Lines()) markers.push_back(line.marker);
    EXPECT_EQ(markers, (std::vector<std::string>{"", "", "", "", "", "B"}));
    EXPECT_EQ(engine.commands.size(), 1u);
}

TEST_F(ScriptEditorFrameTest, EnterTogglesTheBreakpointWhereTheMouseWentDown) {
    const QString path = Load({"LOG 1", "LOG 2"});
    DoubleClick(2, TScriptGridModel::kMarkerColumn);
    engine.commands.clear();
    Type(13);
    EXPECT_EQ(engine.commands, std::vector<DebugCommand>{Remove(path, 2)});
}

TEST_F(ScriptEditorFrameTest, LineOperationsSendTheBreakpointsAgain) {
    const QString path = Load({"A", "B", "C", "D", "LOG 5"});
    DoubleClick(5, TScriptGridModel::kMarkerColumn);
    engine.commands.clear();
    frame.InsertLines(2, 2, nullptr, Recording::User);
    EXPECT_EQ(frame.Document().Lines()[5].marker, "B");
    EXPECT_EQ(engine.commands, (std::vector<DebugCommand>{kClear, Add(path, 6)}));
}

TEST_F(ScriptEditorFrameTest, WithoutAnEngineMarkersStillChange) {
    // Empty events give no debugger; the marker still changes, and no command is sent.
    frame.SetEvents({});
    Load({"LOG 1"});
    DoubleClick(1, TScriptGridModel::kMarkerColumn);
    EXPECT_EQ(frame.Document().Lines()[0].marker, "B");
    EXPECT_TRUE(engine.commands.empty());
}

TEST_F(ScriptEditorFrameTest, ReloadKeepsMarkersByLineAndAnotherFileDropsThem) {
    const QString path = Load({"LOG 1", "LOG 2", "LOG 3"});
    DoubleClick(2, TScriptGridModel::kMarkerColumn);
    Write("script.tdl", "NEW 0\r\nLOG 1\r\nLOG 2\r\n");
    engine.commands.clear();
    frame.LoadScript(path);
    EXPECT_EQ(frame.Document().Lines()[1].marker, "B");
    EXPECT_EQ(engine.commands, (std::vector<DebugCommand>{kClear, Add(path, 2)}));
    // Loading a different file drops every marker.
    frame.LoadScript(Write("other.tdl", "LOG 1\r\nLOG 2\r\n"));
    EXPECT_EQ(frame.Document().Lines()[1].marker, "");
}

TEST_F(ScriptEditorFrameTest, AMarkerOnALineTheReloadedFileNoLongerHasIsDropped) {
    const QString path = Load({"LOG 1", "LOG 2", "LOG 3"});
    DoubleClick(1, TScriptGridModel::kMarkerColumn);
    DoubleClick(3, TScriptGridModel::kMarkerColumn);
    Write("script.tdl", "LOG 1\r\nLOG 2\r\n");
    engine.commands.clear();
    frame.LoadScript(path);
    EXPECT_EQ(frame.Document().LineCount(), 2);
    EXPECT_EQ(engine.commands, (std::vector<DebugCommand>{kClear, Add(path, 1)}));
}

// ---- showing lines ----

class ScriptEditorScrollTest : public ScriptEditorFrameTest {
protected:
    void SetUp() override {
        std::string bytes;
        // One hundred lines, LOG 1 to LOG 100.
        for (int line = 1; line <= 100; ++line) bytes += "LOG " + std::to_string(line) + "\r\n";
        frame.LoadScript(Write("long.tdl", bytes));
        // Resizes so the grid's viewport is exactly 20 rows of 19 pixels; VisibleRows must then
        // report 20.
        frame.resize(frame.width(), frame.height() + 20 * 19 - frame.ScriptGrid->viewport()->height());
        QCoreApplication::processEvents();
        ASSERT_EQ(frame.VisibleRows(), 20);
    }
};

TEST_F(ScriptEditorScrollTest, ALineBelowTheViewComesInThreeRowsFromTheTop) {
    frame.ScrollToLine(40, 40);
    EXPECT_EQ(frame.TopRow(), 37);
    frame.ScrollToLine(45, 45);
    EXPECT_EQ(frame.TopRow(), 37) << "already in view";
    frame.ScrollToLine(2, 2);
    EXPECT_EQ(frame.TopRow(), 0);
}

TEST_F(ScriptEditorScrollTest, TheLastLineCanBeShown) {
    frame.SelectLines(100, 100);
    EXPECT_GE(frame.TopRow() + frame.VisibleRows(), 100);
    EXPECT_EQ(frame.ScriptGrid->selectionModel()->selectedRows().value(0).row(), 99);
}

TEST_F(ScriptEditorScrollTest, FindMovesToTheMatchOrSaysItIsNotThere) {
    // The lower-case "log 77" finds row 76, "LOG 77", with false, and scrolls it into view.
    EXPECT_TRUE(frame.FindText(QStringLiteral("log 77"), false));
    EXPECT_EQ(frame.ScriptGrid->selectionModel()->selectedRows().value(0).row(), 76);
    EXPECT_LE(frame.TopRow(), 76);
    EXPECT_GT(frame.TopRow() + frame.VisibleRows(), 76);
    // A missing text gives an information message without a title and keeps the previous
    // selection.
    EXPECT_FALSE(frame.FindText(QStringLiteral("SET_PWM"), false));
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].icon, PromptService::Icon::Information);
    EXPECT_TRUE(prompts.prompts[0].title.isEmpty());
    EXPECT_EQ(prompts.prompts[0].text, QStringLiteral("Search string 'SET_PWM' not found"));
    EXPECT_EQ(frame.ScriptGrid->selectionModel()->selectedRows().value(0).row(), 76);
}

TEST_F(ScriptEditorFrameTest, Screenshot) {
    Load({"// Supplies of the board", "VAR Volts", "SET_SUPPLY 1, 5.0", "FOR I = 1 TO 4", "IF I > 2",
          "TEST_DIGITAL I, 1", "ELSE", "TEST_ANALOG I, 3.3, 0.1", "ENDIF", "ENDFOR", "SET_SUPPLY 1, 0"});
    DoubleClick(6, TScriptGridModel::kMarkerColumn);
    frame.SelectLines(3, 3);
    SaveScreenshot(frame, "script-editor.png");
}

// ---- debugger view ----

TEST_F(ScriptEditorFrameTest, UndoAndRedoSendTheBreakpointsAgain) {
    const QString path = Load({"A", "B", "C", "D", "LOG 5"});
    DoubleClick(5, TScriptGridModel::kMarkerColumn);
    frame.InsertLines(2, 2, nullptr, Recording::User);
    engine.commands.clear();
    frame.acUndo->trigger();
    EXPECT_EQ(engine.commands, (std::vector<DebugCommand>{kClear, Add(path, 5)}));
    engine.commands.clear();
    frame.acRedo->trigger();
    EXPECT_EQ(engine.commands, (std::vector<DebugCommand>{kClear, Add(path, 6)}));
}

// An invalid QColor means the cell has no background of its own.
QColor Background(const TfrScriptEditor& frame, int line) {
    return frame.ScriptGrid->model()
        ->index(line - 1, TScriptGridModel::kTextColumn)
        .data(Qt::BackgroundRole)
        .value<QColor>();
}
// The red, green and blue of the stop highlight.
const QColor kStopBlue(166, 202, 240);

TEST_F(ScriptEditorScrollTest, AStopIsShownHighlightedAndScrolledTo) {
    frame.DebugNotify(QStringLiteral("long.tdl"), 40, 2);
    EXPECT_EQ(frame.TopRow(), 37);
    EXPECT_EQ(frame.DebugLine(), 40);
    EXPECT_EQ(Background(frame, 40), kStopBlue);
    EXPECT_FALSE(Background(frame, 41).isValid());
    EXPECT_TRUE(frame.acRun->isEnabled());
    EXPECT_TRUE(frame.acAbort->isEnabled());
    EXPECT_EQ(linesShown, 1);
    frame.DebugNotify(QStringLiteral("long.tdl"), 2, 2);
    EXPECT_EQ(frame.TopRow(), 0);
    EXPECT_FALSE(Background(frame, 40).isValid());
    EXPECT_EQ(Background(frame, 2), kStopBlue);
}

TEST_F(ScriptEditorScrollTest, RunClearsTheHighlightBeforeTheEngineReports) {
    frame.DebugNotify(QStringLiteral("long.tdl"), 5, 2);
    engine.commands.clear();
    // Run takes the highlight off at once, but DebugLine keeps 5 until the engine reports back.
    frame.acRun->trigger();
    EXPECT_FALSE(Background(frame, 5).isValid());
    EXPECT_EQ(frame.DebugLine(), 5) << "until the running report";
    EXPECT_EQ(engine.commands, (std::vector<DebugCommand>{{VelDebugContinue, QStringLiteral(""), false, 0}}));
    // The report with state 3 clears the debug line and turns off Run and Abort.
    frame.DebugNotify(QStringLiteral("long.tdl"), 5, 3);
    EXPECT_EQ(frame.DebugLine(), 0);
    EXPECT_FALSE(frame.acRun->isEnabled());
    EXPECT_FALSE(frame.acAbort->isEnabled());
}

TEST_F(ScriptEditorScrollTest, OtherStatesAndLinesOutsideTheScript) {
    // State 9 sets no debug line and leaves Run off.
    frame.DebugNotify(QStringLiteral("long.tdl"), 7, 9);
    EXPECT_EQ(frame.DebugLine(), 0);
    EXPECT_FALSE(frame.acRun->isEnabled());
    // A stop past the last line scrolls as far as the grid goes, and a negative line changes
    // nothing; neither highlights a row.
    frame.DebugNotify(QStringLiteral("long.tdl"), 500, 2);
    EXPECT_EQ(frame.TopRow() + frame.VisibleRows(), 100) << "as far as the grid goes";
    for (int line = 1; line <= 100; ++line) ASSERT_FALSE(Background(frame, line).isValid()) << line;
    frame.DebugNotify(QStringLiteral("long.tdl"), -4, 2);
    for (int line = 1; line <= 100; ++line) ASSERT_FALSE(Background(frame, line).isValid()) << line;
}

TEST_F(ScriptEditorFrameTest, TheStopLineShowsItsMarkerOverTheBreakpoint) {
    Load({"LOG 1", "LOG 2", "LOG 3"});
    DoubleClick(2, TScriptGridModel::kMarkerColumn);
    // Reads the marker column's picture for a 1-based line.
    const auto picture = [this](int line) {
        return frame.ScriptGrid->model()
            ->index(line - 1, TScriptGridModel::kMarkerColumn)
            .data(Qt::DecorationRole)
            .value<QPixmap>()
            .toImage();
    };
    const QImage breakpoint = picture(2);
    // A stop on the breakpoint line shows the stop's picture there. DebugNotify with a null file
    // name still acts on the loaded script.
    frame.DebugNotify(QString(), 2, 2);
    EXPECT_NE(picture(2), breakpoint);
    frame.DebugNotify(QString(), 3, 2);
    EXPECT_EQ(picture(2), breakpoint);
    EXPECT_FALSE(picture(3).isNull());
    EXPECT_NE(picture(3), picture(1 + 1));
}

TEST(ScriptDebugCallback, ReachesTheFrameWhileItLivesAndIsDroppedAfter) {
    auto frame = std::make_unique<TfrScriptEditor>(nullptr, true);
    SetScriptDebugTarget(frame.get());
    ScriptDebugFn(u"script.tdl", 1, 2);
    EXPECT_EQ(frame->DebugLine(), 1);
    ScriptDebugFn(nullptr, 1, 3);
    EXPECT_EQ(frame->DebugLine(), 0);
    // Destroying the frame clears the target, so the later report reaches no frame.
    frame.reset();
    EXPECT_EQ(ScriptDebugTarget(), nullptr);
    ScriptDebugFn(u"script.tdl", 1, 2);
}

// ---- command editor, search and filter ----

TEST_F(ScriptEditorFrameTest, DoubleClickOnALineOpensTheCommandEditorAndReplaceIsUndoable) {
    Load({"LOG 1;", "SET_SUPPLY [ 1 ] = ON;"});
    // The I2C category does not list SET_SUPPLY. Opening that line switches the filter to All, and
    // the command is then current in the list.
    frame.SelectCommandCategory(QStringLiteral("I2C"));
    DoubleClick(2, TScriptGridModel::kTextColumn);
    ASSERT_TRUE(frame.CommandEditor->isVisible());
    EXPECT_EQ(frame.CommandList->FilterBox->currentText(), QStringLiteral("All"));
    EXPECT_EQ(frame.CommandList->CommandListBox->currentItem()->text(), QStringLiteral("SET_SUPPLY"));
    frame.CommandEditor->ParameterNameGrid->item(1, 1)->setText(QStringLiteral("OFF"));
    frame.CommandEditor->ReplaceButton->click();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"LOG 1;", "SET_SUPPLY [ 1 ] = OFF;"}));
    EXPECT_EQ(frame.acUndo->text(), QStringLiteral("Undo: Replace command"));
    frame.acUndo->trigger();
    EXPECT_EQ(Texts()[1], "SET_SUPPLY [ 1 ] = ON;");
}

TEST_F(ScriptEditorFrameTest, CommandListOpensANewCommandThatIsInsertedAsAPaste) {
    Load({"LOG 1;", "LOG 2;"});
    QTest::mouseClick(frame.ScriptGrid->viewport(), Qt::LeftButton, {},
                      frame.ScriptGrid->visualRect(frame.ScriptGrid->model()->index(1, 2)).center());
    ASSERT_EQ(frame.CurrentLine(), 2);
    // Row 12 of the list is END. Return opens the command editor with Add as the default button.
    frame.CommandList->CommandListBox->setCurrentRow(12);  // END
    QTest::keyClick(frame.CommandList->CommandListBox, Qt::Key_Return);
    ASSERT_TRUE(frame.CommandEditor->isVisible());
    EXPECT_TRUE(frame.CommandEditor->AddButton->isDefault());
    // Add inserts before the current line, and Undo names the step Paste.
    frame.CommandEditor->AddButton->click();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"LOG 1;", "END;", "LOG 2;"}));
    EXPECT_EQ(frame.acUndo->text(), QStringLiteral("Undo: Paste"));
}

TEST_F(ScriptEditorFrameTest, ReplacePastTheLastRowInsertsThere) {
    Load({"LOG 1;"});
    // After Load the current line is 2, one past the last line, so a replace there inserts.
    ASSERT_EQ(frame.CurrentLine(), 2);
    frame.OnCommandLine(false, QStringLiteral("END;"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"LOG 1;", "END;"}));
}

TEST_F(ScriptEditorFrameTest, WithoutACurrentLineTheCommandEditorWritesNothing) {
    // After a failed load there is no current line, so Add and Replace are off until a script
    // loads.
    frame.LoadScript(Path("missing.tdl"));
    EXPECT_FALSE(frame.CommandEditor->AddButton->isEnabled());
    EXPECT_FALSE(frame.CommandEditor->ReplaceButton->isEnabled());
    Load({"LOG 1;"});
    EXPECT_TRUE(frame.CommandEditor->AddButton->isEnabled());
}

TEST_F(ScriptEditorFrameTest, NotEditableWhileRunningOpensNoCommandEditor) {
    Load({"LOG 1;"});
    // With editing locked, a double-click on the text opens no command editor.
    frame.SetRunning(false);
    DoubleClick(1, TScriptGridModel::kTextColumn);
    EXPECT_FALSE(frame.CommandEditor->isVisible());
}

// At a breakpoint stop the script keeps its lines: its breakpoints are sent by line number.
TEST_F(ScriptEditorFrameTest, WhileRunningNoPathWritesALine) {
    Load({"LOG 1;", "LOG 2;"});
    frame.CommandList->CommandListBox->setCurrentRow(12);  // END
    QTest::keyClick(frame.CommandList->CommandListBox, Qt::Key_Return);
    ASSERT_TRUE(frame.CommandEditor->isVisible()) << "opened before the run";
    frame.SetRunning(false);
    frame.DebugNotify(QString(), 2, 2);
    QTest::mouseClick(frame.CommandEditor->AddButton, Qt::LeftButton);
    QTest::mouseClick(frame.CommandEditor->ReplaceButton, Qt::LeftButton);
    frame.OnCommandLine(true, QStringLiteral("END;"));
    EXPECT_FALSE(frame.CommandList->isEnabled());
    EXPECT_FALSE(frame.acFind->isEnabled());
    EXPECT_FALSE(frame.acFindAgain->isEnabled());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"LOG 1;", "LOG 2;"}));
    // No line moved, so no breakpoint was sent again.
    EXPECT_TRUE(engine.commands.empty()) << "no breakpoint was moved";
    // Unlocking brings back the command list, Find and Add.
    frame.SetRunning(true);
    EXPECT_TRUE(frame.CommandList->isEnabled());
    EXPECT_TRUE(frame.acFind->isEnabled());
    EXPECT_TRUE(frame.CommandEditor->AddButton->isEnabled());
}

// Arrow keys and Ctrl+End move the highlighted line, and the operations act on it.
TEST_F(ScriptEditorFrameTest, TheKeyboardSelectionIsTheCurrentLine) {
    Load({"A", "B", "C"});
    QTest::mouseClick(frame.ScriptGrid->viewport(), Qt::LeftButton, {},
                      frame.ScriptGrid->visualRect(frame.ScriptGrid->model()->index(0, 2)).center());
    ASSERT_EQ(frame.CurrentLine(), 1);
    QTest::keyClick(frame.ScriptGrid, Qt::Key_Down);
    EXPECT_EQ(frame.CurrentLine(), 2);
    frame.acInsert->trigger();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "", "B", "C"}));
    QTest::keyClick(frame.ScriptGrid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(frame.CurrentLine(), 4);
    QTest::keyClick(frame.ScriptGrid, Qt::Key_Up);
    frame.OnCommandLine(false, QStringLiteral("LOG 2;"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "", "LOG 2;", "C"}));
}

// A command editor left open on one script must not write into the next.
TEST_F(ScriptEditorFrameTest, LoadAndNewCloseTheCommandEditorAndShowTheSearch) {
    Load({"LOG 1;", "SET_SUPPLY [ 1 ] = ON;"});
    DoubleClick(2, TScriptGridModel::kTextColumn);
    ASSERT_TRUE(frame.CommandEditor->isVisible());
    ASSERT_NE(frame.CommandList->CommandListBox->currentRow(), -1);
    // Loading another file hides the open command editor, clears the list's current row and
    // selection, and shows the search panel.
    frame.LoadScript(Write("other.tdl", "LOG 9;\r\n"));
    EXPECT_TRUE(frame.CommandEditor->isHidden());
    EXPECT_EQ(frame.CommandList->CommandListBox->currentRow(), -1);
    EXPECT_TRUE(frame.CommandList->CommandListBox->selectedItems().isEmpty());
    EXPECT_TRUE(frame.SearchPanel->isVisible());
    // With no list row current, Return opens nothing.
    QTest::keyClick(frame.CommandList->CommandListBox, Qt::Key_Return);
    EXPECT_TRUE(frame.CommandEditor->isHidden()) << "no word is chosen";
    frame.CommandList->CommandListBox->setCurrentRow(12);  // END
    QTest::keyClick(frame.CommandList->CommandListBox, Qt::Key_Return);
    ASSERT_TRUE(frame.CommandEditor->isVisible());
    // NewScript also hides the editor and clears the list.
    frame.NewScript();
    EXPECT_TRUE(frame.CommandEditor->isHidden());
    EXPECT_EQ(frame.CommandList->CommandListBox->currentRow(), -1);
}

// A selected comment is drawn teal on the sky blue of the selection.
TEST_F(ScriptEditorFrameTest, ASelectedCommentKeepsItsColour) {
    Load({"// supplies", "LOG 1;"});
    frame.SelectLines(1, 2);
    // Lets the selection repaint before the viewport is grabbed.
    QCoreApplication::processEvents();
    const QImage picture = frame.ScriptGrid->viewport()->grab().toImage();
    // The text cell of a row; smoothed text comes near its colour only.
    auto shows = [&](int row, const QColor& wanted) {
        const QRect cell = frame.ScriptGrid->visualRect(frame.ScriptGrid->model()->index(row, 2));
        // Smoothed text only comes near its colour, so each channel may differ by up to 48.
        return testsupport::ShowsColour(picture, cell, wanted, 48);
    };
    const QColor teal(0, 128, 128), skyBlue(166, 202, 240);
    // The selected comment row shows both teal and the selection's blue. The ordinary line shows
    // blue but no teal.
    EXPECT_TRUE(shows(0, teal));
    EXPECT_TRUE(shows(0, skyBlue));
    EXPECT_TRUE(shows(1, skyBlue));
    EXPECT_FALSE(shows(1, teal)) << "an ordinary line is not teal";
}

TEST_F(ScriptEditorFrameTest, CtrlFOpensTheSearchPanelAndF3SearchesAgain) {
    // The search panel stays hidden until Ctrl+F or a loaded script.
    EXPECT_TRUE(frame.SearchPanel->isHidden()) << "until a search or a script";
    Load({"LOG 1;", "SET_SUPPLY [ 1 ] = ON;", "LOG 2;", "set_supply [ 2 ] = ON;"});
    QTest::keySequence(frame.ScriptGrid, QKeySequence(QStringLiteral("Ctrl+F")));
    EXPECT_TRUE(frame.SearchPanel->isVisible());
    frame.SearchPanel->FindCombo->setCurrentText(QStringLiteral("SET_"));
    frame.SearchPanel->CaseSensitive->setChecked(true);
    // Return in the find box searches case-sensitively for "SET_" and selects row 1.
    QTest::keyClick(frame.SearchPanel->FindCombo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(frame.ScriptGrid->selectionModel()->selectedRows().value(0).row(), 1);
    // F3 with the case rule kept skips the lower-case row 3, so row 1 stays selected.
    QTest::keySequence(frame.ScriptGrid, QKeySequence(QStringLiteral("F3")));
    EXPECT_EQ(frame.ScriptGrid->selectionModel()->selectedRows().value(0).row(), 1) << "the other case is skipped";
    frame.SearchPanel->CaseSensitive->setChecked(false);
    // Without the case rule, F3 goes on to row 3.
    QTest::keySequence(frame.ScriptGrid, QKeySequence(QStringLiteral("F3")));
    EXPECT_EQ(frame.ScriptGrid->selectionModel()->selectedRows().value(0).row(), 3);
}

TEST_F(ScriptEditorFrameTest, DeleteIsRecordedWithoutTouchingTheClipboard) {
    Load({"LOG 1;", "LOG 2;", "LOG 3;"});
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    frame.SelectLines(2, 3);
    frame.acDelete->trigger();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"LOG 1;"}));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_EQ(frame.ClipCount(), 0);
    EXPECT_EQ(frame.acUndo->text(), QStringLiteral("Undo: Delete"));
    frame.acUndo->trigger();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"LOG 1;", "LOG 2;", "LOG 3;"}));
}

TEST_F(ScriptEditorFrameTest, ScreenshotStoppedAtABreakpoint) {
    Load({"// Supplies of the board", "VAR #volts;", "SET_SUPPLY [ 1 ] = ON;", "FOR #i { 1 .. 4 }", "IF ( #i > 2 )",
          "TEST_DIGITAL [ #i ] EXPECT #r = 1;", "ELSE", "TEST_ANALOG [ #i ] EXPECT #r > 3.2;", "ENDIF;", "ENDFOR;",
          "SET_SUPPLY [ 1 ] = OFF;"});
    DoubleClick(6, TScriptGridModel::kMarkerColumn);
    DoubleClick(8, TScriptGridModel::kMarkerColumn);
    frame.DebugNotify(QStringLiteral("script.tdl"), 6, 2);
    SaveScreenshot(frame, "debugger-stop.png");
}

}  // namespace
