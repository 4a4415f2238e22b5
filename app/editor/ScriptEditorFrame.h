// TfrScriptEditor: the editor of one .tdl script, a grid of its lines
// (marker, line number, text) with a toolbar, a pop-up menu and keys. Lines
// change only by whole-line operations; the document below does the work
// (re-indentation, undo history, file), this frame shows it, keeps the
// actions in step and tells its owner through six events.
#pragma once

#include <QFrame>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/AppStrings.h"
#include "editor/ScriptBreakpoints.h"
#include "editor/ScriptEditing.h"
#include "editor/document/ScriptDocument.h"

class QAction;
class QMenu;
class QTableView;
class QToolBar;
class TScriptGridModel;
class TCommandEditor;
class TCommandListPanel;
class TScriptSearchPanel;
class IHelpProvider;

class TfrScriptEditor : public QFrame, public IScriptEditing {
    Q_OBJECT
public:
    struct Events {
        std::function<void()> OnLineShown;
        std::function<void()> OnRunState;
        std::function<IScriptDebugger*()> OnGetEngine;
        std::function<void()> OnAbort;
        std::function<void(const QString& fileName)> OnCheckSyntax;
        std::function<void(const QString& fileName)> OnSaved;
    };

    enum class FileDialog { Open, Save };
    // Returns the chosen file, or an empty text on Cancel.
    using FileChooser = std::function<QString(FileDialog dialog, const QString& folder, const QString& fileName)>;

    // The run screen hides the New and Open buttons; their keys stay.
    TfrScriptEditor(QWidget* parent, bool fileButtons);
    ~TfrScriptEditor() override;

    void SetEvents(Events events);
    void SetScriptDir(const QString& folder) override { ScriptDir = folder; }
    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    void NewScript() override;
    bool FileMoved(const QString& oldPath, const QString& newPath) override;
    bool FolderMoved(const QString& oldFolder, const QString& newFolder) override;
    // The new CurrentLine; 0 when the script stays (the user kept unsaved
    // changes, or it is running), -1 when the file cannot be read.
    int LoadScript(const QString& path) override;
    // False when cancelled, running or not written (then the old name stays).
    bool SaveScript(bool saveAs);
    void ShowScriptLine(int line, const QString& fileName) override;
    // A running script is read-only, whatever path a change comes by.
    void SetRunning(bool editable) override;
    void SelectLines(int first, int last);
    void ScrollToLine(int first, int last);
    bool FindText(const QString& text, bool upward);
    // A command line from the command editor, inserted or replacing CurrentLine.
    void OnCommandLine(bool insert, const QString& text);
    // The engine's report: 2 stopped before the line, 3 running again.
    void DebugNotify(const QString& text, int line, int state);
    int DebugLine() const { return DebugLine_; }
    // Fills the command list with a category's words; false for an unknown name.
    bool SelectCommandCategory(const QString& name);
    // Fills the command list with the words of a feature mask (0: none).
    void SetCommandFilter(std::uint32_t mask);
    // The program's help provider (the manual beside the program) unless set.
    void SetHelpProvider(IHelpProvider* provider);

    // False, showing nothing new, when the running script refuses the change.
    bool InsertLines(int first, int last, const std::vector<QString>* texts, editor::Recording recording);
    bool DeleteLines(int first, int last, bool copy, editor::Recording recording);
    bool ReplaceLines(int first, int last, const std::vector<QString>* texts, editor::Recording recording);
    bool MoveLinesUp(int first, int last, editor::Recording recording);
    bool MoveLinesDown(int first, int last, editor::Recording recording);
    bool ToggleComment(int first, int last, editor::Recording recording);

    const editor::ScriptDocument& Document() const { return document_; }
    QString FileName() const;
    QString ShortName() const;
    int CurrentLine() const { return document_.CurrentLine(); }
    bool Modified() const override { return document_.Modified(); }
    bool Editable() const { return !document_.ReadOnly(); }
    int ClipCount() const { return static_cast<int>(document_.Clipboard().size()); }
    int TopRow() const;
    int VisibleRows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ActionRow;
    static const ActionRow kActions[];

    void BuildGrid();
    void BuildActions();
    void BuildToolBar(bool fileButtons);
    void BuildPopupMenu();
    // False, with the reason shown, while no PCB's folder is chosen.
    bool HasScriptFolder() const;

    // After every change of lines: show the document, re-send the
    // breakpoints and bring the actions in step; select `selection` when
    // the operation chose the lines to show.
    void LinesChanged(std::optional<editor::LineRange> selection);
    void UpdateActions();
    void CopyToSystemClipboard();
    editor::LineRange SelectedLines() const;
    bool AskToDiscard(AppText question);
    int Load(const QString& path);

    void acNewExecute();
    void acOpenExecute();
    void acSaveExecute();
    void acSaveAsExecute();
    void acCopyExecute();
    void acPasteExecute();
    void acCutExecute();
    void acUpExecute();
    void acDownExecute();
    void acInsertExecute();
    void acDeleteExecute();
    void acToggleCommentExecute();
    void acSyntaxCheckExecute();
    void acUndoExecute();
    void acRedoExecute();
    void acRunExecute();
    void acAbortExecute();
    void acFindExecute();
    void acFindAgainExecute();
    // The stop line is highlighted while the engine waits there (Run enabled).
    void ShowStopLine();
    void ScrollToStop(int line);
    void OpenCommandEditorOnLine(int line);
    void CloseCommandEditor();
    void ScriptGridClick();
    void FollowSelection();
    void ScriptGridDoubleClick();
    bool KeyShortCutHandler(QChar typed);

public:
    QTableView* ScriptGrid = nullptr;
    QToolBar* ToolBar = nullptr;
    QMenu* ScriptGridPopupMenu = nullptr;
    QAction* acNew = nullptr;
    QAction* acOpen = nullptr;
    QAction* acSave = nullptr;
    QAction* acSaveAs = nullptr;
    QAction* acCopy = nullptr;
    QAction* acPaste = nullptr;
    QAction* acCut = nullptr;
    QAction* acUp = nullptr;
    QAction* acDown = nullptr;
    QAction* acInsert = nullptr;
    QAction* acDelete = nullptr;
    QAction* acToggleComment = nullptr;
    QAction* acSyntaxCheck = nullptr;
    QAction* acUndo = nullptr;
    QAction* acRedo = nullptr;
    QAction* acRun = nullptr;
    QAction* acAbort = nullptr;
    QAction* acFind = nullptr;
    QAction* acFindAgain = nullptr;
    TScriptSearchPanel* SearchPanel = nullptr;
    TCommandListPanel* CommandList = nullptr;
    TCommandEditor* CommandEditor = nullptr;

private:
    editor::ScriptDocument document_;
    TScriptBreakpoints breakpoints_;
    TScriptGridModel* model_ = nullptr;
    Events events_;
    FileChooser chooseFile_;
    // The chosen PCB's folder; empty while none is chosen, when no script
    // file is opened or written.
    QString ScriptDir;
    int DebugLine_ = 0;
    std::unique_ptr<IHelpProvider> manual_;
    QPoint mouseDown_;
    // Set while the frame itself selects lines, which the user's selection must not follow.
    bool selectingLines_ = false;
};
