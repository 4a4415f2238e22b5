/*
 * Builds and drives the run-and-debug screen. A left splitter holds the script suite and the
 * real-time I/O panel. A right splitter holds the script editor above the run panel with its
 * toolbar, status lights and log window. TTestExecution runs the sessions and calls back through
 * the Handle methods, which switch the Run and Abort actions, the verdict light, the log's
 * background colour, and the log file with its flush timer. Log records enter through
 * HandleLogRecord into log_, and the log window takes them over in batches. SetPcb and the other
 * PCB methods keep the editor, suite and log on the chosen PCB.
 */
#include "sessions/RunAndDebugFrame.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/AppStrings.h"
#include "base/DesktopOpener.h"
#include "base/NameRefusal.h"
#include "base/PcbFolder.h"
#include "base/PromptService.h"
#include "base/Utilities.h"
#include "editor/HelpProvider.h"
#include "editor/ScriptDebugCallback.h"
#include "editor/ScriptDebugger.h"
#include "editor/ScriptEditorFrame.h"
#include "sessions/FootPrintForm.h"
#include "sessions/IoFramePanel.h"
#include "sessions/LogWindow.h"
#include "sessions/StatusLedFrame.h"
#include "sessions/TestSuiteFrame.h"
#include "sessions/model/StatusLights.h"
#include "sessions/model/TestEngine.h"
#include "station/Station.h"
#include "widgets/ClickLabel.h"
#include "widgets/ToolbarIcons.h"

namespace {

// After a verdict, the log's green or red background turns white again after this many
// milliseconds, unless a new run has already turned it white.
constexpr int kScreenTimerMs = 2000;
constexpr int kRunIconSize = 32;
// Lines written to the log file reach the system at least this often.
constexpr int kFileFlushMs = 500;
// An aborted run ends at once; an engine that does not report its end by
// then does not hold the program up: closing the engine ends the run too.
constexpr int kRunEndWaitMs = 10000;

const QColor kWhite(255, 255, 255);
const QColor kGreen(0, 159, 42);
const QColor kRed(255, 0, 0);

QString Text(AppText resource) { return QString::fromUtf8(AppStrings().Text(resource)); }

// Shows a question and stores the pressed button in answer; returns false only when that button
// was Cancel.
bool Ask(AppText resource, PromptService::Buttons buttons, PromptService::Answer& answer,
         std::optional<PromptService::Answer> defaultButton = std::nullopt) {
    answer =
        PromptService::Current().Show(PromptService::Icon::Question, QString(), Text(resource), buttons, defaultButton);
    return answer != PromptService::Answer::Cancel;
}

QLabel* CaptionPanel(const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setAutoFillBackground(true);
    label->setStyleSheet(QStringLiteral("background: %1; color: white; padding: 4px;").arg(kGreen.name()));
    return label;
}

QWidget* NamedPanel(const QString& name, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    return panel;
}

}  // namespace

TfrRunAndDebug::TfrRunAndDebug(sqlite3* db, const QString& dataDirectory, QWidget* parent)
    : QFrame(parent), dataDirectory_(dataDirectory) {
    setObjectName(QStringLiteral("frRunAndDebug"));
    log_.SetLogDirectory(dataDirectory + QStringLiteral("/Log"));

    TTestExecution::Events sessionEvents;
    sessionEvents.onCanRunChanged = [this](bool canRun, const QString& reasons) {
        HandleCanRunChanged(canRun, reasons);
    };
    sessionEvents.onScriptStarted = [this](int key, int status) { HandleScriptStarted(key, status); };
    sessionEvents.onSessionFinished = [this](int verdict, int) { HandleSessionFinished(verdict); };
    sessionEvents.onSessionStarting = [this](bool newList) { HandleSessionStarting(newList); };
    sessionEvents.onSessionEnded = [this] { HandleSessionEnded(); };
    execution_ = std::make_unique<TTestExecution>(sessionEvents);

    TfrTestSuite::Events suiteEvents;
    suiteEvents.onScriptPairSelected = [this](const QString& script, const QString& preamble) {
        execution_->ExecuteMapCommands(script, preamble);
    };
    suiteEvents.onSuiteChanged = [this] {
        execution_->UpdateCanRun();
        // A changed suite forgets the last verdict, so the next Run does not offer to rerun failed
        // scripts only.
        runState_ = kNoSessionYet;
    };
    suiteEvents.onGetScriptDir = [this] { return scriptDirectory_; };
    suiteEvents.onScriptSelected = [this](const QString& fileName) { OpenScriptInEditor(fileName); };
    suiteEvents.onShowScriptLog = [this](const QString& fileName) { ShowScriptLog(fileName); };
    suiteEvents.onScriptRenamed = [this](const QString& oldPath, const QString& newPath) {
        return editor_->FileMoved(oldPath, newPath);
    };
    // The suite is made before BuildLeftPanel runs, because that method reparents it into the
    // script panel.
    testSuite_ = new TfrTestSuite(db, suiteEvents);
    execution_->SetTestSuite(testSuite_);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mainSplitter_ = new QSplitter(Qt::Horizontal, this);
    mainSplitter_->setObjectName(QStringLiteral("LeftPanelSplitter"));
    mainSplitter_->addWidget(BuildLeftPanel());
    rightSplitter_ = new QSplitter(Qt::Vertical, mainSplitter_);
    rightSplitter_->setObjectName(QStringLiteral("EditorSplitter"));
    editorPanel_ = NamedPanel(QStringLiteral("EditorPanel"), rightSplitter_);
    auto* editorLayout = new QVBoxLayout(editorPanel_);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    rightSplitter_->addWidget(editorPanel_);
    rightSplitter_->addWidget(BuildRunPanel());
    rightSplitter_->setStretchFactor(0, 3);
    rightSplitter_->setStretchFactor(1, 2);
    // The editor has to be placed before the footprint form is made, since TFootPrint is given
    // scriptEditor_.
    PlaceScriptEditor();
    hardwareManual_ = std::make_unique<TManualHelpProvider>(
        QCoreApplication::applicationDirPath() + QStringLiteral("/Help/Jigbox_Hardware_Reference_manual.chm"));
    footPrint_ = new TFootPrint(this, scriptEditor_, hardwareManual_.get(), TFootPrint::ProgramPictureDir());
    mainSplitter_->addWidget(rightSplitter_);
    mainSplitter_->setStretchFactor(0, 1);
    mainSplitter_->setStretchFactor(1, 3);
    layout->addWidget(mainSplitter_);

    screenTimer_.setSingleShot(true);
    screenTimer_.setInterval(kScreenTimerMs);
    connect(&screenTimer_, &QTimer::timeout, this, &TfrRunAndDebug::ScreenTimerTimer);
    // Unlike the screen timer this one repeats; it runs only from HandleSessionStarting to
    // HandleSessionEnded.
    fileTimer_.setInterval(kFileFlushMs);
    connect(&fileTimer_, &QTimer::timeout, this, &TfrRunAndDebug::FlushLogFile);
    // Asks the execution for the current run state, whose report reaches the actions through
    // HandleCanRunChanged; Run and Abort start disabled until then.
    execution_->UpdateCanRun();
}

TfrRunAndDebug::~TfrRunAndDebug() { log_.CloseFile(); }

void TfrRunAndDebug::FootPrintClick() {
    footPrint_->show();
    footPrint_->raise();
}

void TfrRunAndDebug::PlaceScriptEditor() {
    scriptEditor_ = new TfrScriptEditor(editorPanel_, false);
    // The engine reports the debugger's stops to this editor.
    SetScriptDebugTarget(scriptEditor_);
    editorPanel_->layout()->addWidget(scriptEditor_);
    TfrScriptEditor::Events events;
    events.OnGetEngine = [this] { return GetEngineHandle(); };
    events.OnAbort = [this] { RequestAbort(); };
    events.OnSaved = [this](const QString& path) { OnScriptSaved(path); };
    scriptEditor_->SetEvents(events);
    // editor_ and scriptEditor_ are the same editor; the methods below reach it through editor_.
    editor_ = scriptEditor_;
}

QWidget* TfrRunAndDebug::BuildLeftPanel() {
    // Made without a parent; the main splitter adopts it when the constructor adds it.
    leftSplitter_ = new QSplitter(Qt::Vertical);
    leftSplitter_->setObjectName(QStringLiteral("IoSplitter"));
    leftPanel_ = leftSplitter_;

    QWidget* scriptPanel = NamedPanel(QStringLiteral("ScriptPanel"), leftSplitter_);
    auto* scriptLayout = new QVBoxLayout(scriptPanel);
    scriptLayout->setContentsMargins(0, 0, 0, 0);
    scriptLayout->setSpacing(0);
    scriptLayout->addWidget(CaptionPanel(QStringLiteral("  Scripts"), scriptPanel));
    // testSuite_ was created without a parent in the constructor and is moved into the script
    // panel here.
    testSuite_->setParent(scriptPanel);
    scriptLayout->addWidget(testSuite_, 1);
    leftSplitter_->addWidget(scriptPanel);

    ioPanel_ = NamedPanel(QStringLiteral("IoPanel_"), leftSplitter_);
    auto* ioLayout = new QVBoxLayout(ioPanel_);
    ioLayout->setContentsMargins(0, 0, 0, 0);
    ioLayout->setSpacing(0);
    auto* ioCaption = new QWidget(ioPanel_);
    ioCaption->setAutoFillBackground(true);
    ioCaption->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(kGreen.name()));
    auto* captionLayout = new QHBoxLayout(ioCaption);
    captionLayout->setContentsMargins(4, 4, 4, 4);
    captionLayout->addWidget(new QLabel(QStringLiteral("  Real time I/O control"), ioCaption), 1);
    auto* footPrintLabel = new TClickLabel(QStringLiteral("|  Foot prints...   |"), QString(), ioCaption);
    footPrintLabel->setObjectName(QStringLiteral("FootPrintLabel"));
    connect(footPrintLabel, &TClickLabel::clicked, this, &TfrRunAndDebug::FootPrintClick);
    captionLayout->addWidget(footPrintLabel);
    ioLayout->addWidget(ioCaption);
    // The engine places the board's real-time controls here.
    ioFramePanel_ = new TIoFramePanel(Text(AppText::kNoTesterConnected), ioPanel_);
    ioLayout->addWidget(ioFramePanel_, 1);
    // The board's own I/O window; offered while an engine is bound whose
    // controls are not in the panel already.
    ioControlButton_ = new QPushButton(Text(AppText::kShowIoControl), ioPanel_);
    ioControlButton_->setObjectName(QStringLiteral("IoControlButton"));
    // Stays disabled until UpdateIoControlButton sees a bound engine whose controls are not in the
    // panel. The panel's controlsChanged signal rechecks it whenever controls come or go.
    ioControlButton_->setEnabled(false);
    connect(ioControlButton_, &QPushButton::clicked, this, &TfrRunAndDebug::IoControlClick);
    connect(ioFramePanel_, &TIoFramePanel::controlsChanged, this, &TfrRunAndDebug::UpdateIoControlButton);
    ioLayout->addWidget(ioControlButton_, 0, Qt::AlignHCenter);
    leftSplitter_->addWidget(ioPanel_);
    leftSplitter_->setStretchFactor(0, 3);
    leftSplitter_->setStretchFactor(1, 1);
    return leftSplitter_;
}

QWidget* TfrRunAndDebug::BuildRunPanel() {
    // No parent yet: the right splitter takes the panel when the constructor adds it.
    QWidget* runPanel = NamedPanel(QStringLiteral("RunPanel"), nullptr);
    auto* layout = new QVBoxLayout(runPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QWidget* ctrlPanel = NamedPanel(QStringLiteral("RunCtrlPanel"), runPanel);
    auto* ctrlLayout = new QHBoxLayout(ctrlPanel);
    ctrlLayout->setContentsMargins(4, 4, 4, 4);
    auto* toolBar = new QToolBar(ctrlPanel);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    // Pictures only; the captions are the hints.
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->setIconSize(QSize(kRunIconSize, kRunIconSize));
    acRun = toolBar->addAction(QStringLiteral("Run"));
    acRun->setObjectName(QStringLiteral("acRun"));
    SetToolbarPicture(acRun, ToolbarGlyph::Run, acRun->text());
    acInfo = toolBar->addAction(QStringLiteral("acInfo"));
    acInfo->setObjectName(QStringLiteral("acInfo"));
    SetToolbarPicture(acInfo, ToolbarGlyph::Info, QStringLiteral("Select a PCB on the chooser screen"));
    acAbort = toolBar->addAction(QStringLiteral("Abort"));
    acAbort->setObjectName(QStringLiteral("acAbort"));
    SetToolbarPicture(acAbort, ToolbarGlyph::Abort, QStringLiteral("Abort the currently running test"));
    acRun->setEnabled(false);
    acAbort->setEnabled(false);
    // The Info action's button is kept so it can carry, as its tooltip, the reasons why no run can
    // start.
    infoButton_ = qobject_cast<QToolButton*>(toolBar->widgetForAction(acInfo));
    infoButton_->setObjectName(QStringLiteral("InfoButton"));
    connect(acRun, &QAction::triggered, this, &TfrRunAndDebug::acRunExecute);
    connect(acAbort, &QAction::triggered, this, &TfrRunAndDebug::acAbortExecute);
    ctrlLayout->addWidget(toolBar);
    statusLeds_ = new TfrStatusLeds(ctrlPanel);
    statusLeds_->setObjectName(QStringLiteral("StatusPanel"));
    ctrlLayout->addWidget(statusLeds_, 1);
    layout->addWidget(ctrlPanel);

    TLogWindow::Events logEvents;
    logEvents.onKeyPress = [this](QChar typed) { LogWindowKeyPress(typed); };
    logEvents.onDoubleClick = [this] { LogWindowDblClick(); };
    logWindow_ = new TLogWindow(log_, logEvents, runPanel);
    acShowDebug = new QAction(QStringLiteral("Show debug messages"), logWindow_);
    acShowDebug->setObjectName(QStringLiteral("mnShowdebugmessages"));
    acShowDebug->setCheckable(true);
    // Debug lines are shown only when the item is checked and the screen is not in test view;
    // ShowView applies the same rule when the view changes.
    connect(acShowDebug, &QAction::toggled, this, [this](bool shown) { log_.SetShowDebug(shown && !testView_); });
    auto* separator = new QAction(logWindow_);
    separator->setObjectName(QStringLiteral("mnSeparator1"));
    separator->setSeparator(true);
    acClearScreen = new QAction(QStringLiteral("Clear screen"), logWindow_);
    acClearScreen->setObjectName(QStringLiteral("mnClear"));
    connect(acClearScreen, &QAction::triggered, this, &TfrRunAndDebug::acClearScreenExecute);
    logWindow_->addActions({acShowDebug, separator, acClearScreen});
    // The log's right-click menu is built from these three actions.
    logWindow_->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(logWindow_, 1);
    return runPanel;
}

// Test view hides the I/O and editor panels and every log menu item except Clear screen. The
// suite's editing follows the view and whether a run is going on.
void TfrRunAndDebug::ShowView(bool testView) {
    testView_ = testView;
    log_.SetShowDebug(acShowDebug->isChecked() && !testView);
    ioPanel_->setVisible(!testView);
    editorPanel_->setVisible(!testView);
    for (QAction* item : logWindow_->actions())
        if (item != acClearScreen) item->setVisible(!testView);
    testSuite_->SetEditMode(!testView, testView, !execution_->Running());
    execution_->UpdateCanRun();
    show();
}

void TfrRunAndDebug::ShowForTest() { ShowView(true); }

void TfrRunAndDebug::ShowForEditDebug() { ShowView(false); }

QString TfrRunAndDebug::FolderOf(const QString& scriptDirectory) const {
    // A stored folder name is a folder of the PCBs' root, never a way out of it.
    return StoredFolderPath(dataDirectory_ + QStringLiteral("/PCBs"), scriptDirectory).value_or(QString());
}

void TfrRunAndDebug::SetPcb(const QString& pcbName, const QString& scriptDirectory) {
    const QString folder = FolderOf(scriptDirectory);
    // Another PCB: asked while the folder is still the script's, so a script
    // the person keeps stays with its own file. The same PCB again, or its
    // folder retyped or moved, keeps the script: a move takes its file along
    // (PcbFolderMoved).
    if (pcbName != pcbName_) editor_->NewScript();
    pcbName_ = pcbName;
    scriptDirectory_ = folder;
    editor_->SetScriptDir(scriptDirectory_);
    testSuite_->ShowSuite(pcbName);
    execution_->UpdateCanRun();
    // A new PCB forgets the last verdict and empties the log, so the failed-only question is never
    // asked about another board's run.
    runState_ = kNoSessionYet;
    ClearLog();
}

// The engine's host value is the panel as the widget it is.
void* TfrRunAndDebug::IoPanel() { return static_cast<QWidget*>(ioFramePanel_); }

IStatusLights* TfrRunAndDebug::StatusLights() { return statusLeds_; }

void TfrRunAndDebug::ActivePcbChanged(const TActivePcb& pcb) { SetPcb(pcb.name, pcb.directory); }

// A script edited for the PCB would be saved into the folder of a PCB that
// is gone: the editor asks whether to discard it before the PCB goes.
bool TfrRunAndDebug::LetGoOfPcb(const QString& name) {
    // When another PCB goes, or the script is unmodified, this lets go at once. Otherwise the
    // editor's NewScript asks about the edit, and the result tells whether the edit was actually
    // discarded.
    if (name != pcbName_ || !IsScriptModified()) return true;
    editor_->NewScript();
    return !IsScriptModified();
}

void TfrRunAndDebug::PcbFolderMoved(const QString& oldFolder, const QString& newFolder) {
    editor_->FolderMoved(oldFolder, newFolder);
}

void TfrRunAndDebug::ResetForNoPcb() {
    ClearLog();
    execution_->UpdateCanRun();
}

// The callback is stored before the run is tried. The run starts only when UpdateCanRun has left
// Run enabled, and the next HandleSessionFinished consumes the callback.
void TfrRunAndDebug::RunAndReport(std::function<void(int verdict)> onFinished) {
    onSessionFinished_ = std::move(onFinished);
    execution_->UpdateCanRun();
    if (acRun->isEnabled()) acRunExecute();
}

bool TfrRunAndDebug::IsScriptModified() const { return editor_->Modified(); }

bool TfrRunAndDebug::TestRunning() const { return execution_->Running(); }

TRunEndTimeout& RunEndTimeout() {
    // Returned by reference, so assigning to it changes how every later AbortAndAwaitEnd bounds
    // its wait. By default the loop is quit after kRunEndWaitMs.
    static TRunEndTimeout arm = [](QEventLoop& wait) { QTimer::singleShot(kRunEndWaitMs, &wait, &QEventLoop::quit); };
    return arm;
}

void TfrRunAndDebug::AbortAndAwaitEnd() {
    if (TestRunning()) acAbortExecute();
    // Returns at once when the execution is not waiting for an end report.
    if (!execution_->AwaitingReport()) return;
    // The person waits for the end they asked for: their clicks wait too.
    QEventLoop wait;
    // Each wait is recorded so that HandleSessionEnded can quit it. Pushes and pops pair up, so
    // nested waits form a stack, and the inner one is removed first.
    runEndWaits_.push_back(&wait);
    RunEndTimeout()(wait);
    // Timers and engine events still run, so HandleSessionEnded can arrive and quit this loop;
    // mouse and key input stays queued until it ends.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    runEndWaits_.pop_back();
}

void TfrRunAndDebug::acRunExecute() {
    PromptService::Answer answer;
    // A modified script runs only after a Yes; No, which is the default, or Cancel leaves the
    // screen as it is.
    if (IsScriptModified() &&
        (!Ask(AppText::kScriptNotSaved, PromptService::Buttons::YesNo, answer, PromptService::Answer::No) ||
         answer != PromptService::Answer::Yes))
        return;
    bool failedOnly = false;
    // Asked only after a failed run with more than one enabled script: Yes reruns the failed ones,
    // No reruns all of them, and Cancel runs nothing. With one enabled script the whole run is
    // repeated without a question.
    if (runState_ == TTestExecution::kFailed && testSuite_->GetEnabledCount() > 1) {
        if (!Ask(AppText::kRunFailedOnly, PromptService::Buttons::YesNoCancel, answer)) return;
        failedOnly = answer == PromptService::Answer::Yes;
    }
    // Clears the previous run's log and verdict colour and stops the pending colour reset. Then it
    // puts Abort and the editor into the running state before the execution starts.
    ClearLog();
    logWindow_->SetBackground(kWhite);
    screenTimer_.stop();
    acAbort->setEnabled(true);
    SetEditorRunning(true);
    // Run returns true when a session started; its end is reported through HandleSessionFinished.
    if (execution_->Run(failedOnly)) return;
    // A refused run leaves the screen as it was.
    acAbort->setEnabled(false);
    SetEditorRunning(false);
}

void TfrRunAndDebug::acAbortExecute() {
    // The Abort action itself stays enabled until HandleSessionFinished turns it off.
    execution_->Abort();
    SetEditorRunning(false);
}

void TfrRunAndDebug::acClearScreenExecute() {
    log_.ClearLines();
    logWindow_->LinesCleared();
}

void TfrRunAndDebug::ScreenTimerTimer() {
    logWindow_->SetBackground(kWhite);
    screenTimer_.stop();
}

void TfrRunAndDebug::HandleCanRunChanged(bool canRun, const QString& reasons) {
    // The Info button's tooltip carries the reasons only while Run is disabled. The I/O button is
    // rechecked as well, since it depends on the execution's engine.
    acRun->setEnabled(canRun);
    acInfo->setEnabled(!canRun);
    infoButton_->setToolTip(canRun ? QString() : reasons);
    canRunReason_ = reasons;
    UpdateIoControlButton();
}

void TfrRunAndDebug::UpdateIoControlButton() {
    // The fixture's I/O tree sits in the panel and has no window of its own.
    const bool inPanel = ioFramePanel_->HoldsControls();
    // Enabled only while Calvex returns an engine and the panel holds no controls; the tooltip
    // explains the disabled button only in the panel case.
    ioControlButton_->setEnabled(execution_->Calvex() != nullptr && !inPanel);
    ioControlButton_->setToolTip(inPanel ? Text(AppText::kIoControlInPanel) : QString());
}

void TfrRunAndDebug::HandleScriptStarted(int, int status) {
    // Only the status VelScriptStarted lights the running verdict.
    if (status == VelScriptStarted) statusLeds_->SetVerdict(kVerdictRunning, true);
}

void TfrRunAndDebug::HandleSessionStarting(bool newList) {
    // Opens the PCB's log file for the new session; the flush timer runs from here on.
    log_.OpenFile(pcbName_, newList);
    fileTimer_.start();
    testSuite_->SetRunning(true);
}

void TfrRunAndDebug::HandleSessionFinished(int verdict) {
    runState_ = verdict;
    // SessionVerdictLight gives a negative value for verdicts without a light, and those leave the
    // lights as they are.
    const int light = SessionVerdictLight(verdict);
    if (light >= 0) statusLeds_->SetVerdict(light, true);
    // Green for a pass, red for any other verdict; the screen timer turns it white again after
    // kScreenTimerMs.
    logWindow_->SetBackground(verdict == TTestExecution::kPassed ? kGreen : kRed);
    screenTimer_.start();
    testSuite_->SetRunning(false);
    testSuite_->SetSuiteStatus(verdict);
    SetEditorRunning(false);
    acAbort->setEnabled(false);
    if (onSessionFinished_) {
        // A self-test hears its own session only; later sessions are the user's.
        auto report = std::move(onSessionFinished_);
        // Cleared before the call, so a RunAndReport made inside the callback keeps its new
        // callback.
        onSessionFinished_ = nullptr;
        report(verdict);
    }
}

void TfrRunAndDebug::HandleSessionEnded() {
    // Stops flushing and closes the log file, then releases every AbortAndAwaitEnd loop still
    // waiting.
    fileTimer_.stop();
    log_.CloseFile();
    // A wait nested in another (a signal during the Close question's wait)
    // ends with the outer ones.
    for (QEventLoop* wait : runEndWaits_) wait->quit();
    emit runEnds_.ended();
}

void TfrRunAndDebug::FlushLogFile() { log_.FlushFile(); }

void TfrRunAndDebug::HandleLogRecord(const QString& text, int kind, int value) {
    const int before = log_.LineCount();
    log_.HandleLogRecord(text, kind, value);
    // Only a record that changes the log's line count schedules a batch for the window.
    if (log_.LineCount() != before) logWindow_->LinesAdded();
}

void TfrRunAndDebug::ClearLog() {
    // Both the log and the window's rows are emptied, and the window drops its pending batch.
    log_.Clear();
    logWindow_->LinesCleared();
}

// editor_->SetRunning receives the negation: true while no run is going on.
void TfrRunAndDebug::SetEditorRunning(bool running) { editor_->SetRunning(!running); }

void TfrRunAndDebug::ShowScriptLog(const QString& fileName) {
    // A script with no line in the log leaves the view as it is; otherwise its line becomes the
    // top line and the caret.
    if (const std::optional<int> line = log_.ScriptLogLine(fileName)) logWindow_->JumpToLine(*line);
}

void TfrRunAndDebug::LogWindowDblClick() {
    // Outside test view, a double click opens the script at the location LocationOf finds for the
    // caret line, which is -1 without a caret; nothing happens when no location is found.
    if (testView_) return;
    const std::optional<ScriptLocation> location = log_.LocationOf(logWindow_->CaretLine());
    if (!location) return;
    editor_->ShowScriptLine(location->line, location->fileName);
    editorPanel_->setVisible(true);
}

void TfrRunAndDebug::LogWindowKeyPress(QChar typed) {
    // The typed character goes to the bound engine as its UTF-16 code unit; without an engine it
    // is dropped.
    if (ITestEngine* engine = execution_->Calvex()) engine->NewInput(typed.unicode());
}

void TfrRunAndDebug::OpenScriptInEditor(const QString& fileName) {
    // An empty name or a bare extension names no script.
    if (fileName.isEmpty() || fileName == QStringLiteral(".tdl")) return;
    // Only a file of the PCB's folder is opened, or made.
    const std::optional<QString> path = PathInFolder(scriptDirectory_, fileName);
    if (!path) {
        ShowNameRefused(NamedThing::kFile, fileName, FolderFileFault(scriptDirectory_, fileName));
        return;
    }
    // A missing script is created empty; NewOnly means an existing file is never truncated.
    if (!QFileInfo::exists(*path)) {
        QFile created(*path);
        created.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    editor_->LoadScript(*path);
}

void TfrRunAndDebug::OnScriptSaved(const QString& path) { testSuite_->ScriptSaved(path); }

void TfrRunAndDebug::IoControlClick() {
    if (ITestEngine* engine = execution_->Calvex()) engine->ShowManualScreen();
}

IScriptDebugger* TfrRunAndDebug::GetEngineHandle() {
    ITestEngine* engine = execution_->Calvex();
    const VelHandle handle = engine ? engine->Engine() : nullptr;
    if (!handle) return nullptr;
    // The debugger wrapper is rebuilt only when the engine handle changes, so the editor keeps the
    // same object while one engine stays bound; without an engine it gets null.
    if (handle != debuggerEngine_) {
        debugger_ = std::make_unique<TEngineDebugger>(handle);
        debuggerEngine_ = handle;
    }
    return debugger_.get();
}

void TfrRunAndDebug::RequestAbort() { execution_->Abort(); }

void TfrRunAndDebug::ShowLogFile() {
    const QString path = TLogFile::PathOf(log_.LogDirectory(), pcbName_);
    if (!pcbName_.isEmpty() && QFileInfo::exists(path)) {
        // The desktop opens an existing log file, and the callback reports a file it could not
        // open.
        OpenWithDesktop(path, this, [path] { ShowCannotOpenFile(path); });
        return;
    }
    // With no PCB nothing is shown; a PCB without a log file gets an information message naming
    // it.
    if (pcbName_.isEmpty()) return;
    PromptService::Current().Show(
        PromptService::Icon::Information, QString(),
        QString::fromUtf8(AppStrings().Format(AppText::kNoLogFile, pcbName_.toUtf8().constData())),
        PromptService::Buttons::Ok);
}
