/*
 * Builds the script editor frame: a toolbar of actions, a grid that shows an
 * editor::ScriptDocument through TScriptGridModel, a search panel, the command list and the
 * command editor, and wires them together. Every edit goes to document_ first. The frame then
 * calls LinesChanged, which refreshes the model, keeps the scroll position, resends every
 * breakpoint because line numbers may have moved, restores a selection and updates which actions
 * are on. The grid's selection drives the document's current line through FollowSelection, except
 * while selectingLines_ marks the frame's own selecting. File operations check the read-only flag
 * set during a run, ask before discarding changes and keep chosen files inside ScriptDir.
 */
#include "editor/ScriptEditorFrame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/AppStrings.h"
#include "base/NameRefusal.h"
#include "base/PcbFolder.h"
#include "base/PromptService.h"
#include "base/Utilities.h"
#include "editor/CommandEditorForm.h"
#include "editor/CommandListPanel.h"
#include "editor/HelpProvider.h"
#include "editor/ScriptGridDelegate.h"
#include "editor/ScriptGridModel.h"
#include "editor/ScriptSearchPanel.h"
#include "widgets/ToolbarIcons.h"

namespace {

// Row height in pixels; VisibleRows divides the viewport by it, and it also sizes the marker
// column and the minimum column width.
constexpr int kRowHeight = 19;
constexpr int kNumberWidth = 50;
constexpr int kFontPixels = 12;
// A line scrolled into view stands this many rows below the top.
constexpr int kScrollMargin = 3;
// Debug states DebugNotify acts on; any other state is ignored.
constexpr int kDebugStopped = 2;
constexpr int kDebugRunning = 3;
constexpr int kCommandListWidth = 190;
constexpr int kToolbarIconSize = 20;
// The filter both file dialogs use; SaveScript adds kScriptSuffix to a chosen name that has no
// suffix.
const QString kScriptFilter = QStringLiteral("Marnox Script File (*.tdl)");
const QString kScriptSuffix = QStringLiteral("tdl");

QString Text(AppText resource) { return QString::fromUtf8(AppStrings().Text(resource)); }

// Every %s in the text is replaced, e.g. a text "x %s" with "a.tdl" gives "x a.tdl".
QString Filled(AppText resource, const QString& value) { return Text(resource).replace(QStringLiteral("%s"), value); }

// The document holds its text as UTF-8 bytes; Bytes and FromBytes convert at the frame's edges.
std::string Bytes(const QString& text) { return text.toUtf8().toStdString(); }

QString FromBytes(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A file chosen in the Open or Save as dialog as a path in the script
// folder: its bare name less ".tdl" is a script's name, held to the rule
// itself (" abc" and "abc " make valid file names no archive carries back),
// and a path into another folder leads out of it. None, and the refusal
// shown with the name (not a cut path), when either fails.
std::optional<QString> ChosenScriptFile(const QString& folder, const QString& chosen) {
    // Only the bare file name is checked against the naming rule; FolderFileOf then judges the
    // folder part.
    const QString file = QFileInfo(chosen).fileName();
    if (const NameFault fault = ScriptNameFaultOf(file); fault != NameFault::kNone) {
        ShowNameRefused(NamedThing::kScript, BareScriptName(file), fault);
        return std::nullopt;
    }
    const std::optional<QString> path = FolderFileOf(folder, chosen);
    if (!path) ShowNameRefused(NamedThing::kFile, chosen, NameFault::kLeavesFolder);
    return path;
}

// Lines of the system clipboard's text, as a memo holds them: a final
// line break ends the last line rather than starting an empty one.
std::vector<std::string> ClipboardLines(const QString& text) {
    std::vector<std::string> lines;
    // Empty text gives no lines, not one empty line.
    if (text.isEmpty()) return lines;
    QStringList parts = text.split(QLatin1Char('\n'));
    // Example: "a\r\nb\r\n" splits into "a\r", "b\r" and ""; the empty last part is dropped and
    // each \r is chopped, giving "a" and "b".
    if (parts.back().isEmpty()) parts.removeLast();
    for (QString& part : parts) {
        if (part.endsWith(QLatin1Char('\r'))) part.chop(1);
        lines.push_back(Bytes(part));
    }
    return lines;
}

editor::ScriptLines LinesOf(const std::vector<QString>& texts) {
    editor::ScriptLines lines;
    lines.reserve(texts.size());
    for (const QString& text : texts) lines.push_back({Bytes(text), {}});
    return lines;
}

}  // namespace

// The frame's actions, in toolbar order.
struct TfrScriptEditor::ActionRow {
    // The frame member that receives the created action, so BuildActions can fill acNew and the
    // others from this table.
    QAction* TfrScriptEditor::*action;
    const char* name;
    const char* caption;
    const char* hint;
    QKeySequence::StandardKey standardKey;
    const char* shortcut;
    // Only the starting state; UpdateActions, SetRunning and the debug states change it later.
    bool enabled;
    // The member function the action's triggered signal calls.
    void (TfrScriptEditor::*execute)();
    ToolbarGlyph glyph;
};

// Save, Paste, Check syntax, Undo, Redo, Run and Abort start disabled until UpdateActions or a
// debug stop turns them on.
const TfrScriptEditor::ActionRow TfrScriptEditor::kActions[] = {
    {&TfrScriptEditor::acNew, "acNew", "New", "New File", QKeySequence::UnknownKey, "Ctrl+N", true,
     &TfrScriptEditor::acNewExecute, ToolbarGlyph::New},
    {&TfrScriptEditor::acOpen, "acOpen", "Open", "Open File", QKeySequence::UnknownKey, "Ctrl+O", true,
     &TfrScriptEditor::acOpenExecute, ToolbarGlyph::Open},
    {&TfrScriptEditor::acSave, "acSave", "Save", "Save", QKeySequence::UnknownKey, "Ctrl+S", false,
     &TfrScriptEditor::acSaveExecute, ToolbarGlyph::Save},
    {&TfrScriptEditor::acSaveAs, "acSaveAs", "Save as ...", "Save as ...", QKeySequence::UnknownKey, "", true,
     &TfrScriptEditor::acSaveAsExecute, ToolbarGlyph::SaveAs},
    {&TfrScriptEditor::acCopy, "acCopy", "Copy", "Copy", QKeySequence::UnknownKey, "Ctrl+C", true,
     &TfrScriptEditor::acCopyExecute, ToolbarGlyph::Copy},
    {&TfrScriptEditor::acPaste, "acPaste", "Paste", "Paste", QKeySequence::UnknownKey, "Ctrl+V", false,
     &TfrScriptEditor::acPasteExecute, ToolbarGlyph::Paste},
    {&TfrScriptEditor::acCut, "acCut", "Cut", "Cut", QKeySequence::UnknownKey, "Ctrl+X", true,
     &TfrScriptEditor::acCutExecute, ToolbarGlyph::Cut},
    {&TfrScriptEditor::acUp, "acUp", "Up", "Move one line up", QKeySequence::UnknownKey, "Ctrl+U", true,
     &TfrScriptEditor::acUpExecute, ToolbarGlyph::Up},
    {&TfrScriptEditor::acDown, "acDown", "Down", "Move one line down", QKeySequence::UnknownKey, "Ctrl+D", true,
     &TfrScriptEditor::acDownExecute, ToolbarGlyph::Down},
    {&TfrScriptEditor::acInsert, "acInsert", "Insert Line", "Insert Line", QKeySequence::UnknownKey, "Ctrl+I", true,
     &TfrScriptEditor::acInsertExecute, ToolbarGlyph::InsertLine},
    {&TfrScriptEditor::acDelete, "acDelete", "acDelete", "Delete (Bksp)", QKeySequence::UnknownKey, "", true,
     &TfrScriptEditor::acDeleteExecute, ToolbarGlyph::Delete},
    {&TfrScriptEditor::acToggleComment, "acToggleComment", "Toggle Comment", "Toggle comment", QKeySequence::UnknownKey,
     "Ctrl+T", true, &TfrScriptEditor::acToggleCommentExecute, ToolbarGlyph::ToggleComment},
    {&TfrScriptEditor::acSyntaxCheck, "acSyntaxCheck", "Check syntax", "Check syntax", QKeySequence::UnknownKey, "",
     false, &TfrScriptEditor::acSyntaxCheckExecute, ToolbarGlyph::SyntaxCheck},
    {&TfrScriptEditor::acUndo, "acUndo", "Undo", "Undo", QKeySequence::UnknownKey, "Ctrl+Z", false,
     &TfrScriptEditor::acUndoExecute, ToolbarGlyph::Undo},
    {&TfrScriptEditor::acRedo, "acRedo", "Redo", "Redo", QKeySequence::UnknownKey, "Ctrl+Y", false,
     &TfrScriptEditor::acRedoExecute, ToolbarGlyph::Redo},
    {&TfrScriptEditor::acRun, "acRun", "Run", "Run", QKeySequence::UnknownKey, "", false,
     &TfrScriptEditor::acRunExecute, ToolbarGlyph::Run},
    {&TfrScriptEditor::acAbort, "acAbort", "Abort", "Abort", QKeySequence::UnknownKey, "", false,
     &TfrScriptEditor::acAbortExecute, ToolbarGlyph::Abort},
    {&TfrScriptEditor::acFind, "acFind", "Find...", "Find...", QKeySequence::UnknownKey, "Ctrl+F", true,
     &TfrScriptEditor::acFindExecute, ToolbarGlyph::Find},
    {&TfrScriptEditor::acFindAgain, "acFindAgain", "Find again", "Find again", QKeySequence::UnknownKey, "F3", true,
     &TfrScriptEditor::acFindAgainExecute, ToolbarGlyph::Find},
};

TfrScriptEditor::TfrScriptEditor(QWidget* parent, bool fileButtons) : QFrame(parent), breakpoints_(document_) {
    setObjectName(QStringLiteral("frScriptEditor"));
    // Actions come first, because the toolbar and the popup menu take the action pointers.
    BuildActions();
    BuildToolBar(fileButtons);
    BuildGrid();
    BuildPopupMenu();
    SearchPanel = new TScriptSearchPanel(document_, this);
    // A search moves the document's current line; the grid follows by selecting that line.
    SearchPanel->SetOnFound([this] { SelectLines(document_.CurrentLine(), document_.CurrentLine()); });
    CommandList = new TCommandListPanel(this);
    CommandList->setFixedWidth(kCommandListWidth);
    CommandEditor = new TCommandEditor(this);
    CommandList->SetOnOpenCommand([this](const editor::CommandWord& word) { CommandEditor->OpenForNew(word); });
    // Characters typed in the command list go through the same key table as the grid; the list's
    // filter calls this only for non-empty text, so front() has a character.
    CommandList->SetOnOtherKey([this](QKeyEvent* key) { return KeyShortCutHandler(key->text().front()); });
    // A finished line from the command editor is written at the current line; see OnCommandLine.
    CommandEditor->SetLineHandler([this](bool insert, const QString& line) { OnCommandLine(insert, line); });
    // The frame owns the default help provider, so it outlives the command editor's pointer to it.
    manual_ = std::make_unique<TManualHelpProvider>();
    CommandEditor->SetHelpProvider(manual_.get());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    auto* body = new QHBoxLayout;
    auto* script = new QVBoxLayout;
    script->addWidget(SearchPanel);
    script->addWidget(ScriptGrid, 1);
    body->addLayout(script, 1);
    body->addWidget(CommandList);
    layout->addLayout(body, 1);

    // The dialog starts at the given file when there is one, else at the folder; an empty result
    // is a cancel.
    chooseFile_ = [this](FileDialog dialog, const QString& folder, const QString& fileName) {
        const QString start = fileName.isEmpty() ? folder : fileName;
        if (dialog == FileDialog::Open) return QFileDialog::getOpenFileName(this, QString(), start, kScriptFilter);
        return QFileDialog::getSaveFileName(this, QString(), start, kScriptFilter);
    };
    LinesChanged(editor::LineRange{1, 1});
}

TfrScriptEditor::~TfrScriptEditor() = default;

void TfrScriptEditor::BuildActions() {
    for (const ActionRow& row : kActions) {
        auto* action = new QAction(QString::fromLatin1(row.caption), this);
        action->setObjectName(QString::fromLatin1(row.name));
        action->setToolTip(QString::fromLatin1(row.hint));
        // An empty shortcut text gives an empty key sequence, so a row without one gets no key.
        action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
        // The keys belong to the editor, not to the screen around it.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setEnabled(row.enabled);
        action->setIcon(ToolbarIcon(row.glyph));
        // The row's member function pointer is captured by value, so each action calls its own
        // handler.
        connect(action, &QAction::triggered, this, [this, execute = row.execute] { (this->*execute)(); });
        // Added to the frame itself, so the keys also work for actions that have no toolbar
        // button.
        addAction(action);
        this->*row.action = action;
    }
}

void TfrScriptEditor::BuildToolBar(bool fileButtons) {
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    // Pictures only: the captions are hints, so a long Undo caption cannot
    // push Run and Abort out of sight.
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar->setIconSize(QSize(kToolbarIconSize, kToolbarIconSize));
    // nullptr entries mark separators. Find and Find again have no button; their keys work through
    // the frame's actions.
    const std::vector<QAction*> order = {acNew,         acOpen,  acSave, acSaveAs, nullptr,  acCopy,   acPaste,
                                         acCut,         nullptr, acUp,   acDown,   acInsert, acDelete, acToggleComment,
                                         acSyntaxCheck, nullptr, acUndo, acRedo,   nullptr,  acRun,    acAbort};
    for (QAction* action : order) {
        if (!action) {
            ToolBar->addSeparator();
            continue;
        }
        ToolBar->addAction(action);
    }
    if (fileButtons) {
        ToolBar->widgetForAction(acNew)->setObjectName(QStringLiteral("NewFileBtn"));
        ToolBar->widgetForAction(acOpen)->setObjectName(QStringLiteral("OpenFileBtn"));
    } else {
        // Only the buttons go: the actions stay on the frame with their keys.
        for (QAction* fileAction : {acNew, acOpen}) ToolBar->removeAction(fileAction);
    }
}

void TfrScriptEditor::BuildGrid() {
    model_ = new TScriptGridModel(document_, this);
    ScriptGrid = new QTableView(this);
    ScriptGrid->setObjectName(QStringLiteral("ScriptGrid"));
    ScriptGrid->setModel(model_);
    ScriptGrid->setItemDelegate(new TScriptGridDelegate(ScriptGrid));
    ScriptGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Contiguous row selection suits the line operations, which each take a first and a last line.
    ScriptGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Cells are never edited in place; lines change only through the command editor and line
    // operations.
    ScriptGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ScriptGrid->setWordWrap(false);
    ScriptGrid->setTabKeyNavigation(false);
    // Scrolling by item makes the scroll bar's value the index of the top row, which TopRow and
    // ScrollToLine rely on.
    ScriptGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    ScriptGrid->verticalHeader()->hide();
    ScriptGrid->horizontalHeader()->hide();
    // A fixed row height keeps VisibleRows' division of the viewport height exact.
    ScriptGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ScriptGrid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    ScriptGrid->horizontalHeader()->setStretchLastSection(true);
    // Fixed sections keep their widths when the model is reset.
    ScriptGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ScriptGrid->horizontalHeader()->setMinimumSectionSize(kRowHeight);
    ScriptGrid->setColumnWidth(TScriptGridModel::kMarkerColumn, kRowHeight + 5);
    ScriptGrid->setColumnWidth(TScriptGridModel::kNumberColumn, kNumberWidth);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kFontPixels);
    ScriptGrid->setFont(font);
    ScriptGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key presses arrive at the grid and mouse presses at its viewport, so both are filtered; see
    // eventFilter.
    ScriptGrid->installEventFilter(this);
    ScriptGrid->viewport()->installEventFilter(this);
    connect(ScriptGrid, &QTableView::clicked, this, [this] { ScriptGridClick(); });
    // Selection changes the frame makes itself run with selectingLines_ set and do not feed back
    // into the document.
    connect(ScriptGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!selectingLines_) FollowSelection();
    });
    connect(ScriptGrid, &QTableView::doubleClicked, this, [this] { ScriptGridDoubleClick(); });
    connect(ScriptGrid, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& at) { ScriptGridPopupMenu->popup(ScriptGrid->viewport()->mapToGlobal(at)); });
}

void TfrScriptEditor::BuildPopupMenu() {
    ScriptGridPopupMenu = new QMenu(this);
    ScriptGridPopupMenu->setObjectName(QStringLiteral("ScriptGridPopupMenu"));
    ScriptGridPopupMenu->addActions({acUndo, acRedo});
    ScriptGridPopupMenu->addSeparator();
    ScriptGridPopupMenu->addActions({acCopy, acPaste, acCut});
    ScriptGridPopupMenu->addSeparator();
    ScriptGridPopupMenu->addActions({acUp, acDown, acInsert, acToggleComment});
}

void TfrScriptEditor::SetEvents(Events events) {
    // The engine source comes from the owner's events, so breakpoints reach whatever OnGetEngine
    // returns at send time.
    events_ = std::move(events);
    breakpoints_.SetEngineSource(events_.OnGetEngine);
}

QString TfrScriptEditor::FileName() const { return FromBytes(document_.FileName()); }

QString TfrScriptEditor::ShortName() const { return FromBytes(document_.ShortName()); }

// ---- showing the document ----

void TfrScriptEditor::LinesChanged(std::optional<editor::LineRange> selection) {
    // selectingLines_ is restored on return; the re-selection below must not reach
    // FollowSelection.
    const QScopedValueRollback<bool> quiet(selectingLines_, true);
    // Without a given range the grid's selection is read before Refresh resets it.
    const editor::LineRange keep = selection.value_or(SelectedLines());
    // The scroll position is read before Refresh and put back after, so a refresh does not jump to
    // the top.
    const int top = TopRow();
    model_->Refresh();
    ScriptGrid->verticalScrollBar()->setValue(top);
    // Line operations move line numbers, so every breakpoint is sent again under its new number.
    breakpoints_.Resend();
    const int last = document_.LineCount();
    const int first = std::clamp(keep.first, 1, last);
    const QItemSelection rows(model_->index(first - 1, 0),
                              model_->index(std::clamp(keep.last, first, last) - 1, TScriptGridModel::kTextColumn));
    ScriptGrid->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    // The current index moves to the text column of the first line without changing the selection.
    ScriptGrid->selectionModel()->setCurrentIndex(model_->index(first - 1, TScriptGridModel::kTextColumn),
                                                  QItemSelectionModel::NoUpdate);
    // Only an explicit range is scrolled into view; a kept selection leaves the restored scroll
    // position alone.
    if (selection) ScrollToLine(selection->first, selection->last);
    UpdateActions();
}

void TfrScriptEditor::UpdateActions() {
    const bool editable = Editable();
    const bool modified = document_.Modified();
    acSave->setEnabled(editable && modified);
    // Checking syntax works on the saved file, so it is offered only with nothing unsaved and a
    // file name set.
    acSyntaxCheck->setEnabled(editable && !modified && !document_.FileName().empty());
    acPaste->setEnabled(editable && ClipCount() != 0);
    const editor::EditHistory& history = document_.History();
    // The captions change with the history; the hints follow them.
    acUndo->setText(FromBytes(history.UndoCaption()));
    acUndo->setToolTip(acUndo->text());
    acUndo->setEnabled(editable && history.CanUndo());
    acRedo->setText(FromBytes(history.RedoCaption()));
    acRedo->setToolTip(acRedo->text());
    acRedo->setEnabled(editable && history.CanRedo());
    // A built line is never dropped: without a current line there is nowhere
    // to write it, and a running script's lines carry its breakpoints.
    CommandEditor->SetLineAvailable(editable && document_.CurrentLine() >= 1);
}

editor::LineRange TfrScriptEditor::SelectedLines() const {
    const QModelIndexList rows = ScriptGrid->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        const int line = std::max(1, document_.CurrentLine());
        return {line, line};
    }
    const auto [low, high] = std::minmax_element(
        rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return {low->row() + 1, high->row() + 1};
}

int TfrScriptEditor::TopRow() const { return ScriptGrid->verticalScrollBar()->value(); }

// At least one row, e.g. a 95-pixel viewport gives 95 / 19 = 5 rows and a 10-pixel one still gives
// 1.
int TfrScriptEditor::VisibleRows() const { return std::max(1, ScriptGrid->viewport()->height() / kRowHeight); }

void TfrScriptEditor::SelectLines(int first, int last) {
    const QScopedValueRollback<bool> quiet(selectingLines_, true);
    const int lines = document_.LineCount();
    // A first line outside the script selects nothing; last is clamped between first and the line
    // count.
    if (first < 1 || first > lines) return;
    last = std::clamp(last, first, lines);
    ScriptGrid->selectionModel()->select(
        QItemSelection(model_->index(first - 1, 0), model_->index(last - 1, TScriptGridModel::kTextColumn)),
        QItemSelectionModel::ClearAndSelect);
    ScriptGrid->selectionModel()->setCurrentIndex(model_->index(first - 1, TScriptGridModel::kTextColumn),
                                                  QItemSelectionModel::NoUpdate);
    ScrollToLine(first, last);
}

// The line is shown a few rows below the top, so that what leads to it is
// in view too.
void TfrScriptEditor::ScrollToLine(int first, int last) {
    if (first < 1 || first > document_.LineCount()) return;
    const int top = TopRow();
    if (first <= top)
        ScriptGrid->verticalScrollBar()->setValue(std::max(0, first - kScrollMargin));
    else if (last >= top + VisibleRows())
        ScriptGrid->verticalScrollBar()->setValue(std::max(0, last - kScrollMargin));
    ScriptGrid->viewport()->update();
}

// ---- owner's operations ----

bool TfrScriptEditor::AskToDiscard(AppText question) {
    // Only Yes lets the caller go on.
    return PromptService::Current().Show(PromptService::Icon::Question, Text(AppText::kScriptEditorCaption),
                                         Text(question), PromptService::Buttons::YesNo) == PromptService::Answer::Yes;
}

void TfrScriptEditor::NewScript() {
    // A running script is read-only and is never replaced.
    if (document_.ReadOnly()) return;
    if (document_.Modified() && !AskToDiscard(AppText::kDiscardScriptChanges)) return;
    // Closed before the document changes, so a line built for the old script cannot land in the
    // new one.
    CloseCommandEditor();
    document_.NewScript();
    LinesChanged(editor::LineRange{1, 1});
}

bool TfrScriptEditor::FileMoved(const QString& oldPath, const QString& newPath) {
    // Paths are compared as absolute paths, so two spellings of the same file match; an unnamed
    // script follows nothing.
    if (FileName().isEmpty() || QFileInfo(FileName()).absoluteFilePath() != QFileInfo(oldPath).absoluteFilePath())
        return false;
    document_.FileMoved(Bytes(newPath));
    // The engine knows the breakpoints by the file's name.
    breakpoints_.Resend();
    UpdateActions();
    return true;
}

bool TfrScriptEditor::FolderMoved(const QString& oldFolder, const QString& newFolder) {
    // The script's own folder must be the moved folder; the new path keeps the script's short
    // name.
    if (FileName().isEmpty() || QFileInfo(FileName()).absolutePath() != QFileInfo(oldFolder).absoluteFilePath())
        return false;
    return FileMoved(FileName(), newFolder + QLatin1Char('/') + ShortName());
}

int TfrScriptEditor::LoadScript(const QString& path) {
    if (document_.ReadOnly()) return 0;
    // The path text is compared as given, not as absolute paths.
    const bool sameFile = path == FileName();
    if (document_.Modified()) {
        if (!AskToDiscard(sameFile ? AppText::kReloadModified : AppText::kDiscardScriptChanges)) {
            // A refused discard returns 0, meaning the script stays, and also sets the current
            // line to 0.
            document_.SetCurrentLine(0);
            return 0;
        }
    }
    // Reloading the same file keeps its markers on their line numbers; Load's Restore puts them
    // back.
    if (sameFile) breakpoints_.Remember();
    return Load(path);
}

int TfrScriptEditor::Load(const QString& path) {
    // Set for the whole load, so selection changes caused by Refresh do not reach the document's
    // current line.
    const QScopedValueRollback<bool> quiet(selectingLines_, true);
    CloseCommandEditor();
    SearchPanel->show();
    // The engine's breakpoints are cleared first; after a successful load Restore re-adds the
    // remembered ones, and after a failed one none are sent.
    breakpoints_.ClearEngine();
    const editor::FileResult result = document_.LoadScript(Bytes(path));
    // Refreshed before the result is checked, so the grid shows the document in either case.
    model_->Refresh();
    if (!result.ok) {
        ShowErrorMessage(AppText::kCannotOpenScript, Filled(AppText::kCannotOpenScript, path));
        UpdateActions();
        return document_.CurrentLine();
    }
    // Markers go back after the load, then a second refresh shows them.
    breakpoints_.Restore();
    model_->Refresh();
    // A loaded script is shown from the top.
    ScriptGrid->verticalScrollBar()->setValue(0);
    UpdateActions();
    return document_.CurrentLine();
}

bool TfrScriptEditor::SaveScript(bool saveAs) {
    if (document_.ReadOnly()) return false;
    QString name = FileName();
    // A script without a name always goes through the Save dialog.
    if (saveAs || name.isEmpty()) {
        // Without a script folder there is no dialog; HasScriptFolder has already told the person.
        if (!HasScriptFolder()) return false;
        name = chooseFile_(FileDialog::Save, ScriptDir, name);
        if (name.isEmpty()) return false;
        // Example: "abc" becomes "abc.tdl", while "abc.txt" keeps its own suffix.
        if (QFileInfo(name).suffix().isEmpty()) name += QLatin1Char('.') + kScriptSuffix;
        // A name typed into the dialog may break the rule or lead into another PCB's folder.
        const std::optional<QString> inFolder = ChosenScriptFile(ScriptDir, name);
        if (!inFolder) return false;
        name = *inFolder;
    }
    const editor::FileResult result = document_.SaveScript(Bytes(name));
    // Actions are updated whether or not the write worked.
    UpdateActions();
    if (!result.ok) {
        ShowErrorMessage(AppText::kCannotWriteScript,
                         Filled(AppText::kCannotWriteScript, name) + QLatin1Char('\n') + FromBytes(result.error));
        return false;
    }
    // The owner is given the document's file name as it stands after the save.
    if (events_.OnSaved) events_.OnSaved(FileName());
    return true;
}

void TfrScriptEditor::ShowScriptLine(int line, const QString& fileName) {
    // The name comes from a log line, which a script can write itself.
    if (!HasScriptFolder()) return;
    // FolderFileOf resolves the name inside ScriptDir; a name that leads elsewhere is refused with
    // the fault FolderFileFault reports.
    const std::optional<QString> path = FolderFileOf(ScriptDir, fileName);
    if (!path) {
        ShowNameRefused(NamedThing::kFile, fileName, FolderFileFault(ScriptDir, fileName));
        return;
    }
    // A load happens only when the named file is not the one open; comparing absolute paths avoids
    // reloading another spelling of the same file.
    if (FileName().isEmpty() || QFileInfo(*path).absoluteFilePath() != QFileInfo(FileName()).absoluteFilePath()) {
        // A running script stays: another file in its place would take its
        // breakpoints from the engine.
        if (document_.ReadOnly()) return;
        if (document_.Modified() && !AskToDiscard(AppText::kDiscardScriptChanges)) return;
        Load(*path);
    }
    // A line outside the script is not selected, because SelectLines returns early for it.
    SelectLines(line, line);
    if (events_.OnLineShown) events_.OnLineShown();
}

bool TfrScriptEditor::HasScriptFolder() const {
    // An empty ScriptDir means no PCB is chosen; the person is told and the caller stops.
    if (!ScriptDir.isEmpty()) return true;
    ShowErrorMessage(AppText::kNoPcbChosen, Text(AppText::kNoPcbChosen));
    return false;
}

void TfrScriptEditor::SetRunning(bool editable) {
    // editable false makes the document read-only, which the file operations check.
    document_.SetReadOnly(!editable);
    // Save, Paste, Check syntax, Undo and Redo are left to UpdateActions below; Run and Abort
    // follow the debug states.
    for (QAction* action : {acToggleComment, acCopy, acCut, acUp, acDown, acInsert, acNew, acOpen, acSaveAs, acDelete,
                            acFind, acFindAgain})
        action->setEnabled(editable);
    // The command list is disabled too, so no new command line can be started.
    CommandList->setEnabled(editable);
    UpdateActions();
}

bool TfrScriptEditor::FindText(const QString& text, bool upward) {
    const auto direction = upward ? editor::SearchDirection::Up : editor::SearchDirection::Down;
    // Case sensitivity comes from the search panel's current setting.
    if (!document_.FindText(Bytes(text), direction, SearchPanel->Search().CaseSensitive())) {
        PromptService::Current().Show(PromptService::Icon::Information, QString(),
                                      Filled(AppText::kSearchNotFound, text), PromptService::Buttons::Ok);
        return false;
    }
    SelectLines(document_.CurrentLine(), document_.CurrentLine());
    return true;
}

void TfrScriptEditor::OnCommandLine(bool insert, const QString& text) {
    const int line = document_.CurrentLine();
    // With no current line nothing is written; UpdateActions also keeps the command editor's
    // buttons off then.
    if (line < 1) return;
    // Past the last row there is nothing to replace: the line is added there.
    if (line > document_.LineCount()) insert = true;
    const std::vector<QString> texts{text};
    // Either call refreshes through LinesChanged, and the written line is selected afterwards.
    const bool written = insert ? InsertLines(line, line, &texts, editor::Recording::User)
                                : ReplaceLines(line, line, &texts, editor::Recording::User);
    if (written) SelectLines(line, line);
}

// ---- line operations ----

bool TfrScriptEditor::InsertLines(int first, int last, const std::vector<QString>* texts, editor::Recording recording) {
    // A null texts pointer inserts empty lines from first to last instead of the given texts.
    const bool done = texts ? document_.InsertLines(first, LinesOf(*texts), recording)
                            : document_.InsertEmptyLines(first, last, recording);
    // Refreshed without a range, so the grid keeps the selection it had.
    if (done) LinesChanged(std::nullopt);
    return done;
}

bool TfrScriptEditor::DeleteLines(int first, int last, bool copy, editor::Recording recording) {
    if (!document_.DeleteLines(first, last, copy, recording)) return false;
    // Only a cut made as Recording::User goes on to the system clipboard.
    if (copy && recording == editor::Recording::User) CopyToSystemClipboard();
    // After a delete, the document's current line is selected and scrolled into view.
    LinesChanged(editor::LineRange{document_.CurrentLine(), document_.CurrentLine()});
    return true;
}

bool TfrScriptEditor::ReplaceLines(int first, int last, const std::vector<QString>* texts,
                                   editor::Recording recording) {
    const editor::ScriptLines lines =
        texts ? LinesOf(*texts) : editor::ScriptLines(static_cast<std::size_t>(std::max(0, last - first + 1)));
    if (!document_.ReplaceLines(first, lines, recording)) return false;
    LinesChanged(std::nullopt);
    return true;
}

bool TfrScriptEditor::MoveLinesUp(int first, int last, editor::Recording recording) {
    const editor::LineRange before = document_.Selection();
    if (!document_.MoveLinesUp(first, last, recording)) return false;
    // When the move changed the document's selection, the grid takes the new one and scrolls to
    // it; otherwise it keeps its own.
    LinesChanged(document_.Selection() == before ? std::nullopt : std::optional(document_.Selection()));
    return true;
}

bool TfrScriptEditor::MoveLinesDown(int first, int last, editor::Recording recording) {
    const editor::LineRange before = document_.Selection();
    if (!document_.MoveLinesDown(first, last, recording)) return false;
    LinesChanged(document_.Selection() == before ? std::nullopt : std::optional(document_.Selection()));
    return true;
}

bool TfrScriptEditor::ToggleComment(int first, int last, editor::Recording recording) {
    if (!document_.ToggleComment(first, last, recording)) return false;
    LinesChanged(std::nullopt);
    return true;
}

// The system clipboard gets the texts of the internal one, line by line.
void TfrScriptEditor::CopyToSystemClipboard() {
    QStringList texts;
    for (const editor::ScriptLine& line : document_.Clipboard()) texts.push_back(FromBytes(line.text));
    // Joined with "\n" and no final break; ClipboardLines reads this back into the same lines
    // unless the last line is empty.
    QApplication::clipboard()->setText(texts.join(QLatin1Char('\n')));
}

// ---- actions ----

void TfrScriptEditor::acNewExecute() { NewScript(); }

void TfrScriptEditor::acOpenExecute() {
    // The read-only check comes before the folder check, so a running script never opens the
    // dialog.
    if (document_.ReadOnly()) return;
    if (!HasScriptFolder()) return;
    if (document_.Modified() && !AskToDiscard(AppText::kDiscardScriptChanges)) return;
    const QString chosen = chooseFile_(FileDialog::Open, ScriptDir, QString());
    if (chosen.isEmpty()) return;
    const std::optional<QString> path = ChosenScriptFile(ScriptDir, chosen);
    if (!path) return;
    // The same file, compared as text: its markers are remembered so the reload keeps them.
    if (*path == FileName()) breakpoints_.Remember();
    Load(*path);
}

void TfrScriptEditor::acSaveExecute() { SaveScript(false); }

void TfrScriptEditor::acSaveAsExecute() { SaveScript(true); }

void TfrScriptEditor::acCopyExecute() {
    const editor::LineRange lines = SelectedLines();
    document_.Copy(lines.first, lines.last);
    CopyToSystemClipboard();
    // Re-evaluated so Paste follows the new clipboard contents.
    UpdateActions();
}

void TfrScriptEditor::acPasteExecute() {
    // Paste takes the system clipboard's text; a paste the document refuses leaves the grid as it
    // is.
    const std::vector<std::string> texts = ClipboardLines(QApplication::clipboard()->text());
    if (!document_.Paste(texts)) return;
    const int line = std::max(1, document_.CurrentLine());
    LinesChanged(editor::LineRange{line, line});
}

void TfrScriptEditor::acCutExecute() {
    const auto [first, last] = SelectedLines();
    DeleteLines(first, last, true, editor::Recording::User);
}

void TfrScriptEditor::acUpExecute() {
    const auto [first, last] = SelectedLines();
    MoveLinesUp(first, last, editor::Recording::User);
}

void TfrScriptEditor::acDownExecute() {
    const auto [first, last] = SelectedLines();
    MoveLinesDown(first, last, editor::Recording::User);
}

void TfrScriptEditor::acInsertExecute() {
    const int line = document_.CurrentLine();
    if (InsertLines(line, line, nullptr, editor::Recording::User)) SelectLines(std::max(1, line), std::max(1, line));
}

void TfrScriptEditor::acDeleteExecute() {
    const auto [first, last] = SelectedLines();
    DeleteLines(first, last, false, editor::Recording::User);
}

void TfrScriptEditor::acToggleCommentExecute() {
    const auto [first, last] = SelectedLines();
    ToggleComment(first, last, editor::Recording::User);
}

void TfrScriptEditor::acSyntaxCheckExecute() {
    if (events_.OnCheckSyntax) events_.OnCheckSyntax(FileName());
}

void TfrScriptEditor::acUndoExecute() {
    if (document_.Undo()) LinesChanged(std::nullopt);
}

void TfrScriptEditor::acRedoExecute() {
    if (document_.Redo()) LinesChanged(std::nullopt);
}

void TfrScriptEditor::acRunExecute() {
    // Continue releases the engine from its stop; Run goes off at once, so ShowStopLine removes
    // the stop mark.
    breakpoints_.Continue();
    if (events_.OnRunState) events_.OnRunState();
    acRun->setEnabled(false);
    ShowStopLine();
}

void TfrScriptEditor::acAbortExecute() {
    if (events_.OnRunState) events_.OnRunState();
    // The stop mark is updated before the owner is told to abort.
    ShowStopLine();
    if (events_.OnAbort) events_.OnAbort();
}

void TfrScriptEditor::acFindExecute() { SearchPanel->StartFind(); }

void TfrScriptEditor::acFindAgainExecute() { SearchPanel->FindAgain(); }

// ---- debugger ----

void TfrScriptEditor::DebugNotify(const QString& /*text*/, int line, int state) {
    // The text is not used. A stop enables Run and Abort and marks the line; running disables both
    // and clears the line.
    if (state == kDebugStopped) {
        DebugLine_ = line;
        if (events_.OnLineShown) events_.OnLineShown();
        ScrollToStop(line);
        acRun->setEnabled(true);
        acAbort->setEnabled(true);
    } else if (state == kDebugRunning) {
        DebugLine_ = 0;
        acRun->setEnabled(false);
        acAbort->setEnabled(false);
    } else {
        // Other states change nothing, not even the stop mark.
        return;
    }
    ShowStopLine();
}

void TfrScriptEditor::ShowStopLine() {
    // A stop line shows only while Run is enabled, that is while the script is stopped.
    model_->SetStopLine(acRun->isEnabled() ? DebugLine_ : 0);
    ScriptGrid->viewport()->update();
}

// A line past the script scrolls as far as the grid goes.
void TfrScriptEditor::ScrollToStop(int line) {
    // A stop past the script's end scrolls to the bottom, where ScrollToLine would ignore it.
    if (line > document_.LineCount())
        ScriptGrid->verticalScrollBar()->setValue(ScriptGrid->verticalScrollBar()->maximum());
    else
        ScrollToLine(line, line);
}

// ---- command list and editor ----

bool TfrScriptEditor::SelectCommandCategory(const QString& name) { return CommandList->SelectCommandCategory(name); }

void TfrScriptEditor::SetCommandFilter(std::uint32_t mask) { CommandList->SetCommandFilter(mask); }

void TfrScriptEditor::SetHelpProvider(IHelpProvider* provider) { CommandEditor->SetHelpProvider(provider); }

// A line built for the previous script must not land in the next one.
void TfrScriptEditor::CloseCommandEditor() {
    // The list selection is cleared and the editor is hidden, not destroyed; the frame keeps using
    // the same editor.
    CommandList->ClearSelection();
    CommandEditor->hide();
}

void TfrScriptEditor::OpenCommandEditorOnLine(int line) {
    // Read-only scripts and out-of-range lines open nothing.
    if (document_.ReadOnly() || line < 1 || line > document_.LineCount()) return;
    // The all-words category is chosen first, so the list holds every word OpenOnLine may need to
    // recognise the line.
    SelectCommandCategory(Text(AppText::kCategoryAll));
    CommandEditor->OpenOnLine(FromBytes(document_.Lines()[static_cast<std::size_t>(line - 1)].text),
                              CommandList->Words());
    // The list then shows the word found, or no selection when the line had none.
    CommandList->SelectWord(CommandEditor->Word());
}

// ---- grid ----

void TfrScriptEditor::ScriptGridClick() {
    FollowSelection();
    ScriptGrid->viewport()->update();
}

// The user's selection, by mouse or keys, makes its top line current and
// lets a search continue from there.
void TfrScriptEditor::FollowSelection() {
    const editor::LineRange lines = SelectedLines();
    document_.SetCurrentLine(lines.first);
    document_.SetSearchRow(lines.first - 1);
    UpdateActions();
}

// In the marker column a double-click (or Enter) sets or removes the
// line's breakpoint.
void TfrScriptEditor::ScriptGridDoubleClick() {
    const editor::LineRange lines = SelectedLines();
    document_.SetCurrentLine(lines.first);
    // The cell comes from the last mouse press recorded in eventFilter; Enter also arrives here
    // and uses that same point.
    const QModelIndex cell = ScriptGrid->indexAt(mouseDown_);
    if (!cell.isValid()) return;
    // Any column other than the marker opens the command editor on the line.
    if (cell.column() != TScriptGridModel::kMarkerColumn) {
        OpenCommandEditorOnLine(lines.first);
        return;
    }
    breakpoints_.Toggle(lines.first);
    // Toggle changes only the document's marker, so the model is refreshed directly instead of
    // through LinesChanged.
    model_->Refresh();
    SelectLines(lines.first, lines.first);
}

// Typed characters the grid maps to the editor's operations, so that they
// work while it has the focus.
bool TfrScriptEditor::KeyShortCutHandler(QChar typed) {
    // A typed code is looked up in kKeys; a code not in the table returns false, so the key goes
    // on to its widget.
    struct KeyRow {
        char16_t code;
        QAction* TfrScriptEditor::*action;
    };
    static constexpr KeyRow kKeys[] = {
        {3, &TfrScriptEditor::acCopy},   {4, &TfrScriptEditor::acDown},           {8, &TfrScriptEditor::acDelete},
        {9, &TfrScriptEditor::acInsert}, {14, &TfrScriptEditor::acNew},           {15, &TfrScriptEditor::acOpen},
        {19, &TfrScriptEditor::acSave},  {20, &TfrScriptEditor::acToggleComment}, {21, &TfrScriptEditor::acUp},
        {22, &TfrScriptEditor::acPaste}, {24, &TfrScriptEditor::acCut},           {25, &TfrScriptEditor::acRedo},
        {26, &TfrScriptEditor::acUndo},  {121, &TfrScriptEditor::acUndo},
    };
    constexpr char16_t kEnter = 13;
    // Enter acts like a double-click on the current selection.
    if (typed.unicode() == kEnter) {
        ScriptGridDoubleClick();
        return true;
    }
    for (const KeyRow& key : kKeys) {
        if (key.code != typed.unicode()) continue;
        // A disabled action (a run is on) does nothing.
        (this->*key.action)->trigger();
        // The key is consumed even when the action is disabled.
        return true;
    }
    return false;
}

bool TfrScriptEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ScriptGrid->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Only the position is recorded; the press goes on to the grid.
        mouseDown_ = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (watched == ScriptGrid && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Only single-character texts are offered, so front() exists; keys without text, such as
        // arrows, stay with the grid.
        if (typed.size() == 1 && KeyShortCutHandler(typed.front())) return true;
    }
    return QFrame::eventFilter(watched, event);
}
