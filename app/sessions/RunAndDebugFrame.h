// TfrRunAndDebug: the frame behind the "Test" and the "Edit & Debug" tiles.
// It holds the test suite tree, the status lights, the Run and Abort
// actions, the log window with the PCB's log file and, on the edit and
// debug screen, the script editor; it owns the test session controller and
// wires all of them together. GUI thread only.
#pragma once

#include <QFrame>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "base/RunQuestion.h"
#include "sessions/SessionScreen.h"
#include "sessions/model/EngineParts.h"
#include "sessions/model/SessionLog.h"
#include "sessions/model/TestExecution.h"
#include "station/StationListener.h"
#include "station/StationSession.h"

class QAction;
class QEventLoop;
class QLabel;
class QPushButton;
class QSplitter;
class QToolButton;
class IScriptDebugger;
class IHelpProvider;
class TFootPrint;
class TIoFramePanel;
class TLogWindow;
class IScriptEditing;
class TfrScriptEditor;
class TfrStatusLeds;
class TfrTestSuite;
struct sqlite3;

// The engine bound for the active PCB reports to the frame's parts; the
// station tells it which PCB is active and ends its running test before it
// closes the engine.
// Arms the bound of a wait for an aborted run's end: quits `wait` when the
// engine never reports it. Tests arm their own.
using TRunEndTimeout = std::function<void(QEventLoop& wait)>;
TRunEndTimeout& RunEndTimeout();

class TfrRunAndDebug : public QFrame,
                       public ISessionScreen,
                       public IEngineParts,
                       public IStationListener,
                       public IStationSession {
    Q_OBJECT
public:
    // Verdict lights of a session's verdict.
    enum RunState { kNoSessionYet = 3 };

    TfrRunAndDebug(sqlite3* db, const QString& dataDirectory, QWidget* parent = nullptr);
    ~TfrRunAndDebug() override;

    void ShowForTest() override;
    void ShowForEditDebug() override;
    void SetPcb(const QString& pcbName, const QString& scriptDirectory);
    void ResetForNoPcb();
    void ShowLogFile() override;
    // Runs a session when one can run; `onFinished` hears its verdict.
    void RunAndReport(std::function<void(int verdict)> onFinished);
    bool IsScriptModified() const override;
    bool TestRunning() const override;
    void AbortAndAwaitEnd() override;
    const TRunEndNotice* RunEnds() const override { return &runEnds_; }

    // What the engine binding is built with.
    TTestExecution& Execution() { return *execution_; }
    TfrStatusLeds* StatusLeds() const { return statusLeds_; }
    TfrTestSuite* TestSuite() const { return testSuite_; }
    TIoFramePanel* IoFramePanel() const { return ioFramePanel_; }
    QPushButton* IoControlButton() const { return ioControlButton_; }
    void HandleLogRecord(const QString& text, int kind, int value);

    void* IoPanel() override;
    IStatusLights* StatusLights() override;
    TTestExecution& Session() override { return *execution_; }
    void LogLine(const QString& text, int kind, int value) override { HandleLogRecord(text, kind, value); }
    void ActivePcbChanged(const TActivePcb& pcb) override;
    void Deactivated() override { ResetForNoPcb(); }
    bool LetGoOfPcb(const QString& name) override;
    void PcbFolderMoved(const QString& oldFolder, const QString& newFolder) override;

    // The script editor in the editor panel; what the frame asks of it goes
    // to `editing`, the editor unless a test stands in for it.
    QWidget* EditorPanel() const { return editorPanel_; }
    TfrScriptEditor* ScriptEditor() const { return scriptEditor_; }
    // The pin footprint viewer over the script editor.
    TFootPrint* FootPrint() const { return footPrint_; }
    void UseScriptEditing(IScriptEditing& editing) { editor_ = &editing; }

    // Handlers of the actions, the log window and the tree.
    void acRunExecute();
    void acAbortExecute();
    void acClearScreenExecute();
    void ScreenTimerTimer();
    void LogWindowDblClick();
    void LogWindowKeyPress(QChar typed);
    // Shows the bound engine's manual-control window (the board's I/O).
    void IoControlClick();
    void ShowScriptLog(const QString& fileName);
    void FootPrintClick();
    void OpenScriptInEditor(const QString& fileName);
    void OnScriptSaved(const QString& path);
    // The editor's debugger commands go to the bound engine; null without one.
    IScriptDebugger* GetEngineHandle();
    // The editor's Abort: the session's abort, the editor stays as it is.
    void RequestAbort();

    // State for the main window and the tests.
    bool TestView() const { return testView_; }
    int RunState() const { return runState_; }
    const QString& CanRunReason() const { return canRunReason_; }
    const QString& ScriptDirectory() const { return scriptDirectory_; }
    const QString& LogDirectory() const { return log_.LogDirectory(); }
    const TSessionLog& Log() const { return log_; }
    TLogWindow* LogWindow() const { return logWindow_; }
    bool ScreenTimerActive() const { return screenTimer_.isActive(); }

    QAction* acRun = nullptr;
    QAction* acAbort = nullptr;
    QAction* acInfo = nullptr;
    QAction* acShowDebug = nullptr;
    QAction* acClearScreen = nullptr;

private:
    QWidget* BuildLeftPanel();
    QWidget* BuildRunPanel();
    void PlaceScriptEditor();
    void ShowView(bool testView);
    // The full path of a PCB's stored or given script folder.
    QString FolderOf(const QString& scriptDirectory) const;

    void HandleCanRunChanged(bool canRun, const QString& reasons);
    void UpdateIoControlButton();
    void HandleScriptStarted(int scriptKey, int status);
    void HandleSessionStarting(bool newList);
    void HandleSessionFinished(int verdict);
    void HandleSessionEnded();
    void ClearLog();
    void SetEditorRunning(bool running);
    void FlushLogFile();

    QString pcbName_;
    QString scriptDirectory_;
    QString dataDirectory_;
    bool testView_ = true;
    int runState_ = kNoSessionYet;
    TSessionLog log_;
    std::unique_ptr<TTestExecution> execution_;
    std::function<void(int)> onSessionFinished_;
    TRunEndNotice runEnds_;
    QString canRunReason_;
    IScriptEditing* editor_ = nullptr;
    std::unique_ptr<IScriptDebugger> debugger_;
    VelHandle debuggerEngine_ = nullptr;

    QSplitter* mainSplitter_ = nullptr;
    QSplitter* rightSplitter_ = nullptr;
    QSplitter* leftSplitter_ = nullptr;
    QWidget* leftPanel_ = nullptr;
    QWidget* ioPanel_ = nullptr;
    QWidget* editorPanel_ = nullptr;
    TfrScriptEditor* scriptEditor_ = nullptr;
    // The hardware manual the viewer opens at a pin's topic.
    std::unique_ptr<IHelpProvider> hardwareManual_;
    TFootPrint* footPrint_ = nullptr;
    TIoFramePanel* ioFramePanel_ = nullptr;
    QPushButton* ioControlButton_ = nullptr;
    QToolButton* infoButton_ = nullptr;
    TLogWindow* logWindow_ = nullptr;
    TfrStatusLeds* statusLeds_ = nullptr;
    TfrTestSuite* testSuite_ = nullptr;
    QTimer screenTimer_;
    QTimer fileTimer_;
    // The waits of AbortAndAwaitEnd, innermost last; the session's end
    // ends every one.
    std::vector<QEventLoop*> runEndWaits_;
};
