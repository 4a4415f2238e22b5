// The run screen offscreen over a recording engine: Run with its questions,
// the log file of full runs and re-runs, the log window, jumps from the log
// to a script, typed characters and the self-test's report.
#include <gtest/gtest.h>

#include <QAction>
#include <QEventLoop>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <fstream>

#include "FakeDesktopOpener.h"
#include "PumpEvents.h"
#include "QStringPrinter.h"
#include "RecordingPromptService.h"
#include "ScopedSeam.h"
#include "SessionFakes.h"
#include "ShownHint.h"
#include "TestDatabase.h"
#include "base/DesktopOpener.h"
#include "calvex/Calvex.h"
#include "editor/CommandListPanel.h"
#include "editor/ScriptEditorFrame.h"
#include "pcbs/database/UutDataSource.h"
#include "sessions/FootPrintForm.h"
#include "sessions/IoFramePanel.h"
#include "sessions/LogWindow.h"
#include "sessions/RunAndDebugFrame.h"
#include "sessions/TestSuiteFrame.h"

namespace {

using Answer = PromptService::Answer;

// Builds a frame over a test database with one UUT named Board and binds the recording FakeEngine
// to it. The Editing stub stands in for the script editor. Members are destroyed in reverse order
// of declaration: the frame goes first, while the engine, folder and database it uses still exist.
// The prompt service, declared first, stays current through all of that teardown.
class RunAndDebugFrameTest : public ::testing::Test {
protected:
    RunAndDebugFrameTest() {
        // The UUT row must exist before the frame is built, so the frame finds Board when SetPcb
        // names it.
        TUutDataSource uuts(db.Db());
        uuts.SetValue(uuts.AppendRecord(), TUutDataSource::kItemName, "Board");
        dataDir = QString::fromStdString(folder.Path().string());
        // dataDir is a fresh test folder, so the log file under dataDir/Log starts out missing in
        // every test.
        frame = std::make_unique<TfrRunAndDebug>(db.Db(), dataDir);
        frame->resize(1000, 700);
        frame->UseScriptEditing(editing);
        frame->SetPcb(QStringLiteral("Board"), QStringLiteral("/pcbs/board"));
        // Reads the id of the test suite row the database holds; the three inserted scripts name
        // it in their last column.
        const int suite = db.Int("SELECT id FROM testsuite");
        // Inserts scripts s1, s2 and s3 with 1, 2 and 3 in their fourth column;
        // NoRerunQuestionAfterAPassOrASuiteChange unchecks child 2 of the scripts tree, so it
        // needs all three.
        for (int i = 1; i <= 3; ++i)
            db.Exec("INSERT INTO script VALUES (null, 's" + std::to_string(i) + "', '', " + std::to_string(i) +
                    ", 1, 0, " + std::to_string(suite) + ")");
        // SetPcb runs again after the inserts, so the frame is set up over the suite as it now is,
        // with the three scripts.
        frame->SetPcb(QStringLiteral("Board"), QStringLiteral("/pcbs/board"));
        // The engine is bound last, after the PCB and scripts are in place, so the first run-state
        // check sees a connected engine and a full suite.
        frame->Execution().SetCalvex(&engine);
    }
    // Unbinds the engine in the destructor body, which runs before any member is destroyed.
    ~RunAndDebugFrameTest() override { frame->Execution().SetCalvex(nullptr); }

    // A session as the engine reports it: its log, then its result.
    void Session(const QString& logLine, int result) {
        frame->HandleLogRecord(logLine, VelLogInfo, 0);
        frame->Execution().OnSessionFinished(result, 1);
    }
    // Gives back a marker text when the file cannot be opened, so a missing log shows up as a
    // readable mismatch instead of an empty array.
    QByteArray LogFileBytes() {
        QFile file(dataDir + QStringLiteral("/Log/Board.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Declared first, so it is made current before the frame exists and is destroyed after it.
    RecordingPromptService prompts;
    TestDatabase db;
    TestFolder folder;
    QString dataDir;
    FakeEngine engine;
    // Records what the frame asks of the script editor.
    struct Editing : IScriptEditing {
        bool Modified() const override { return modified; }
        void SetScriptDir(const QString&) override {}
        void NewScript() override {}
        bool FileMoved(const QString&, const QString&) override { return false; }
        bool FolderMoved(const QString&, const QString&) override { return false; }
        int LoadScript(const QString& path) override {
            loaded.push_back(path);
            return 1;
        }
        void ShowScriptLine(int line, const QString& file) override { shown.push_back({file, line}); }
        void SetRunning(bool editable) override { editable_.push_back(editable); }
        bool modified = false;
        std::vector<std::pair<QString, int>> shown;
        std::vector<bool> editable_;
        std::vector<QString> loaded;
    } editing;
    // References into editing, so tests can write modified or shown directly; they are declared
    // after editing, so they bind to live fields.
    bool& modified = editing.modified;
    std::vector<std::pair<QString, int>>& shown = editing.shown;
    std::vector<bool>& editable_ = editing.editable_;
    std::vector<QString>& loaded = editing.loaded;
    // Declared last, so it is destroyed first while every collaborator above it still exists.
    std::unique_ptr<TfrRunAndDebug> frame;
};

TEST_F(RunAndDebugFrameTest, WhyNoTestCanRun) {
    // Without an engine, Run is off and the Info action, which explains why, is on.
    frame->Execution().SetCalvex(nullptr);
    EXPECT_FALSE(frame->acRun->isEnabled());
    EXPECT_TRUE(frame->acInfo->isEnabled());
    EXPECT_TRUE(frame->CanRunReason().contains(QStringLiteral("No PCB is connected (on chooser screen)")));
    // A disconnected engine keeps Run off and gives a different reason.
    engine.connected = false;
    frame->Execution().SetCalvex(&engine);
    EXPECT_FALSE(frame->acRun->isEnabled());
    EXPECT_TRUE(frame->CanRunReason().contains(QStringLiteral("The tester(s) is(are) not connected")));
    engine.connected = true;
    // Changing engine.connected does not notify the frame, so the check is repeated by hand.
    frame->Execution().UpdateCanRun();
    EXPECT_TRUE(frame->acRun->isEnabled());
    EXPECT_FALSE(frame->acInfo->isEnabled());
}

TEST_F(RunAndDebugFrameTest, FullRunReplacesTheLogFileAndRerunAppends) {
    // The first run of a session is a full run and asks nothing.
    frame->acRunExecute();
    ASSERT_EQ(engine.runs.size(), 1u);
    EXPECT_TRUE(frame->acAbort->isEnabled());
    Session(QStringLiteral("first session"), VelFailed);
    EXPECT_EQ(frame->RunState(), TTestExecution::kFailed);
    EXPECT_FALSE(frame->acAbort->isEnabled());
    // A full run writes the log file anew: one record becomes "[Info   ] " plus its text plus
    // CRLF.
    EXPECT_EQ(LogFileBytes(), QByteArray("[Info   ] first session\r\n"));

    // After a failed run, Run asks whether to run the failed tests only; Yes starts a re-run,
    // which the engine sees as rerun 1.
    prompts.answers = {Answer::Yes};
    frame->acRunExecute();
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, QStringLiteral("Run failed tests only?"));
    EXPECT_EQ(prompts.prompts[0].buttons, PromptService::Buttons::YesNoCancel);
    ASSERT_EQ(engine.runs.size(), 2u);
    EXPECT_EQ(engine.runs[1].rerun, 1);
    Session(QStringLiteral("re-run"), VelFailed);
    // A re-run appends to the file, but the log window keeps only this run's line.
    EXPECT_EQ(LogFileBytes(), QByteArray("[Info   ] first session\r\n[Info   ] re-run\r\n"));
    EXPECT_EQ(frame->Log().Lines(), QStringList{QStringLiteral("[Info   ] re-run")}) << "each run clears the window";

    // Cancel starts nothing, so the engine still holds two runs.
    prompts.answers = {Answer::Cancel};
    frame->acRunExecute();
    EXPECT_EQ(engine.runs.size(), 2u) << "Cancel runs nothing";

    // No starts a full run with rerun 0, which replaces the whole file with just its own line.
    prompts.answers = {Answer::No};
    frame->acRunExecute();
    ASSERT_EQ(engine.runs.size(), 3u);
    EXPECT_EQ(engine.runs[2].rerun, 0);
    Session(QStringLiteral("second session"), VelPassed);
    EXPECT_EQ(LogFileBytes(), QByteArray("[Info   ] second session\r\n"));
}

TEST_F(RunAndDebugFrameTest, NoRerunQuestionAfterAPassOrASuiteChange) {
    // The first run passes, so the second Run asks nothing; that second run then fails.
    frame->acRunExecute();
    Session(QStringLiteral("x"), VelPassed);
    frame->acRunExecute();
    Session(QStringLiteral("x"), VelFailed);
    EXPECT_TRUE(prompts.prompts.empty()) << "a pass asks nothing";
    // Unchecking a script of the suite drops the state back to kNoSessionYet, so the failure no
    // longer leads to the re-run question.
    frame->TestSuite()->ScriptsRoot()->child(2)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(frame->RunState(), TfrRunAndDebug::kNoSessionYet);
    frame->acRunExecute();
    EXPECT_TRUE(prompts.prompts.empty()) << "a changed suite asks nothing";
}

TEST_F(RunAndDebugFrameTest, UnsavedScriptQuestion) {
    // The stubbed editor reports unsaved changes; No on the question runs nothing.
    modified = true;
    prompts.answers = {Answer::No};
    frame->acRunExecute();
    EXPECT_TRUE(engine.runs.empty());
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text,
              QStringLiteral("The script in de editor is not saved.\nDo you want to continue anyway?"));
    // The question's default button is No, so the Return key does not start a run.
    EXPECT_EQ(prompts.prompts[0].defaultButton, Answer::No) << "Return does not run the unsaved script";
    prompts.answers = {Answer::Yes};
    frame->acRunExecute();
    EXPECT_EQ(engine.runs.size(), 1u);
    // SetRunning(false) locks the editor for the session; Abort unlocks it again with
    // SetRunning(true).
    EXPECT_EQ(editable_, std::vector<bool>{false}) << "the editor is locked while the session runs";
    frame->acAbortExecute();
    EXPECT_EQ(engine.aborts, 1);
    EXPECT_EQ(editable_, (std::vector<bool>{false, true}));
}

TEST_F(RunAndDebugFrameTest, SessionEndColoursTheLogForTwoSeconds) {
    frame->acRunExecute();
    Session(QStringLiteral("x"), VelFailed);
    // A failed end paints the log red and starts the screen timer.
    EXPECT_EQ(frame->LogWindow()->Background(), QColor(255, 0, 0));
    EXPECT_TRUE(frame->ScreenTimerActive());
    // Calling the timer's handler directly stands in for the timer firing, and the background goes
    // back to white.
    frame->ScreenTimerTimer();
    EXPECT_EQ(frame->LogWindow()->Background(), QColor(255, 255, 255));
    frame->acRunExecute();
    Session(QStringLiteral("x"), VelPassed);
    // A passed end paints the log green, 0, 159, 42.
    EXPECT_EQ(frame->LogWindow()->Background(), QColor(0, 159, 42));
}

// Abort, then Run at once: Run waits for the aborted run's report, so that
// report cannot end the next session on the screen while the engine runs it.
TEST_F(RunAndDebugFrameTest, RunWaitsForTheAbortedRunsReport) {
    // The frame is shown so the toolbar's buttons are real widgets that the mouse clicks reach.
    frame->show();
    auto* toolBar = frame->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    ASSERT_NE(toolBar, nullptr);
    QWidget* run = toolBar->widgetForAction(frame->acRun);
    QWidget* abort = toolBar->widgetForAction(frame->acAbort);
    QTest::mouseClick(run, Qt::LeftButton);
    ASSERT_EQ(engine.runs.size(), 1u);
    ASSERT_TRUE(abort->isEnabled());
    QTest::mouseClick(abort, Qt::LeftButton);
    EXPECT_EQ(engine.aborts, 1);
    // After Abort, Run stays off until the aborted run reports its end.
    EXPECT_FALSE(run->isEnabled()) << "the aborted run has not reported its end";
    // A click on the disabled Run button starts nothing.
    QTest::mouseClick(run, Qt::LeftButton);
    EXPECT_EQ(engine.runs.size(), 1u);

    // Once the report with 0 arrives, Run is enabled and the next click starts a second, running
    // session.
    frame->Execution().OnSessionFinished(VelFailed, 0);  // how the engine ends an aborted run
    EXPECT_TRUE(run->isEnabled());
    QTest::mouseClick(run, Qt::LeftButton);
    ASSERT_EQ(engine.runs.size(), 2u);
    EXPECT_TRUE(frame->Execution().Running());
    EXPECT_FALSE(run->isEnabled());
    EXPECT_TRUE(abort->isEnabled());
}

// Every wait for an aborted run's end, also one nested in another (a
// signal while the Close question's abort waits), ends when the run's end
// is reported: none runs out its bound. The bound fires only if a wait is
// left over, and says so.
TEST_F(RunAndDebugFrameTest, EveryWaitForTheAbortedRunsEndEndsWithIt) {
    // timedOut collects the index of each wait whose bound fired; armed counts the waits that
    // began.
    std::vector<int> timedOut;
    int armed = 0;
    // Replaces the bound of each wait with one that numbers the wait and, after 3000 ms, records
    // that number and quits the wait's event loop. The seam is put back when bound goes out of
    // scope.
    testsupport::ScopedSeam<TRunEndTimeout> bound(RunEndTimeout(), [&](QEventLoop& wait) {
        const int which = armed++;
        QTimer::singleShot(3000, &wait, [&timedOut, &wait, which] {
            timedOut.push_back(which);
            wait.quit();
        });
    });
    // Runs the same check once with a single wait and once with a second wait inside the first.
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "a wait nested in another" : "one wait");
        timedOut.clear();
        armed = 0;
        // Each round starts a session so there is a run for the abort to wait on.
        frame->acRun->trigger();
        ASSERT_TRUE(frame->Execution().Running());
        auto end = [this] { frame->Execution().OnSessionFinished(VelFailed, 0); };
        // The zero-delay timer fires inside the event loop of the wait at the AbortAndAwaitEnd
        // call further down. In the nested case it queues the end and opens a second wait, so the
        // end arrives while both waits are open.
        QTimer::singleShot(0, frame.get(), [this, nested, end] {
            if (!nested) return end();
            QTimer::singleShot(0, frame.get(), end);
            frame->AbortAndAwaitEnd();
        });
        frame->AbortAndAwaitEnd();
        // One wait is armed in the plain case and two in the nested one.
        EXPECT_EQ(armed, nested ? 2 : 1);
        // An empty list means every wait ended with the reported end before its 3000 ms bound.
        EXPECT_EQ(timedOut, std::vector<int>{}) << "a wait ran out its bound";
        EXPECT_FALSE(frame->Execution().AwaitingReport());
    }
}

TEST_F(RunAndDebugFrameTest, SelfTestReportIsHeardOnce) {
    std::vector<int> reports;
    // Starts a run and hands in a callback for its verdict.
    frame->RunAndReport([&](int verdict) { reports.push_back(verdict); });
    ASSERT_EQ(engine.runs.size(), 1u);
    Session(QStringLiteral("x"), VelPassed);
    // A later run started by the Run action fails, and the callback must not hear about it: only
    // the first kPassed is recorded.
    frame->acRunExecute();
    Session(QStringLiteral("x"), VelFailed);
    EXPECT_EQ(reports, std::vector<int>{TTestExecution::kPassed});
}

TEST_F(RunAndDebugFrameTest, IoControlShowsTheBoundEnginesManualScreen) {
    // The I/O button is visible in the edit and debug view; a click asks the bound engine for its
    // manual screen once.
    frame->ShowForEditDebug();
    ASSERT_TRUE(frame->IoControlButton()->isVisible());
    EXPECT_EQ(frame->IoControlButton()->text(), "Show I/O control");
    ASSERT_TRUE(frame->IoControlButton()->isEnabled());
    QTest::mouseClick(frame->IoControlButton(), Qt::LeftButton);
    EXPECT_EQ(engine.manualScreens, 1);
    EXPECT_EQ(frame->IoControlButton()->toolTip(), QString());

    // A fixture places its I/O tree in the panel: that is all its window
    // would show, so the button is off and says why.
    auto* tree = new QTreeWidget(frame->IoFramePanel());
    frame->IoFramePanel()->layout()->addWidget(tree);
    EXPECT_FALSE(frame->IoControlButton()->isEnabled());
    EXPECT_EQ(HintShownOver(frame->IoControlButton()),
              QStringLiteral("The tester's I/O is shown in this panel; it has no window of its own."));
    // A click on the disabled button leaves the count at 1.
    QTest::mouseClick(frame->IoControlButton(), Qt::LeftButton);
    EXPECT_EQ(engine.manualScreens, 1);
    // A run-state update does not re-enable the button while the tree is in the panel.
    frame->Execution().UpdateCanRun();
    EXPECT_FALSE(frame->IoControlButton()->isEnabled()) << "the engine's state changes nothing of it";
    // Once the tree is gone, the button is enabled again.
    delete tree;
    EXPECT_TRUE(frame->IoControlButton()->isEnabled());

    // Unbinding the engine disables the button, and even a direct call to the click handler
    // reaches no engine.
    frame->Execution().SetCalvex(nullptr);
    EXPECT_FALSE(frame->IoControlButton()->isEnabled()) << "no engine, no board window";
    frame->IoControlClick();
    EXPECT_EQ(engine.manualScreens, 1);
}

TEST_F(RunAndDebugFrameTest, TypedCharactersGoToTheScript) {
    frame->ShowForTest();
    frame->LogWindow()->setFocus();
    // A key press on the log window is handed to the engine as UTF-16 text; without an engine the
    // same press adds nothing.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    QCoreApplication::sendEvent(frame->LogWindow(), &press);
    EXPECT_EQ(engine.typed, std::u16string(u"y"));
    frame->Execution().SetCalvex(nullptr);
    QCoreApplication::sendEvent(frame->LogWindow(), &press);
    EXPECT_EQ(engine.typed, std::u16string(u"y")) << "nothing is typed without an engine";
}

// The caption's label shows the footprint viewer, which works on the
// screen's own script editor.
TEST_F(RunAndDebugFrameTest, FootPrintsLabelShowsTheViewerOverTheEditor) {
    frame->ShowForEditDebug();
    // The label is found by its object name; a click on it opens the footprint viewer.
    auto* label = frame->findChild<QLabel*>(QStringLiteral("FootPrintLabel"));
    ASSERT_NE(label, nullptr);
    ASSERT_FALSE(frame->FootPrint()->isVisible());
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_TRUE(frame->FootPrint()->isVisible());
    // After a click on the pin at 0, 21, the editor's command list holds no words. The viewer is
    // closed at the end of the test.
    QTest::mouseClick(frame->FootPrint()->Pin(0, 21), Qt::LeftButton);
    EXPECT_TRUE(frame->ScriptEditor()->CommandList->Words().empty());
    frame->FootPrint()->close();
}

TEST_F(RunAndDebugFrameTest, DebugRecordsOnlyInTheEditViewWithTheFilterOpen) {
    // The debug filter is checked before the test view is shown; there the action is hidden and d1
    // is dropped.
    frame->acShowDebug->setChecked(true);
    frame->ShowForTest();
    frame->HandleLogRecord(QStringLiteral("d1"), VelLogDebug, 0);
    EXPECT_FALSE(frame->acShowDebug->isVisible());
    // In the edit view with the filter checked, d2 is kept; after unchecking the filter, d3 is
    // dropped.
    frame->ShowForEditDebug();
    frame->HandleLogRecord(QStringLiteral("d2"), VelLogDebug, 0);
    frame->acShowDebug->setChecked(false);
    frame->HandleLogRecord(QStringLiteral("d3"), VelLogDebug, 0);
    EXPECT_EQ(frame->Log().Lines(), QStringList{QStringLiteral("[Debug  ] d2")});
}

TEST_F(RunAndDebugFrameTest, TreeJumpsToTheMarkerOfAScript) {
    frame->show();
    for (int i = 0; i < 300; ++i) {
        if (i == 150) frame->HandleLogRecord(QStringLiteral("T0.s2.tdl"), VelLogMarker, 0);
        frame->HandleLogRecord(QStringLiteral("line %1").arg(i), VelLogInfo, 0);
    }
    // A jump scrolls the marker's script to the top with the caret on the line after the marker;
    // an unknown script leaves the caret where it is.
    frame->ShowScriptLog(QStringLiteral("s2.tdl"));
    EXPECT_EQ(frame->LogWindow()->CaretLine(), 150);
    EXPECT_EQ(frame->LogWindow()->currentIndex().data().toString(), QStringLiteral("[Info   ] line 150"));
    EXPECT_EQ(frame->LogWindow()->TopLine(), 150) << "the marker's line is scrolled to the top";
    frame->ShowScriptLog(QStringLiteral("other.tdl"));
    EXPECT_EQ(frame->LogWindow()->CaretLine(), 150) << "an unknown script moves nothing";
}

TEST_F(RunAndDebugFrameTest, DoubleClickOnAParseErrorShowsTheScriptLine) {
    frame->ShowForEditDebug();
    // The header takes row 0. The error record's leading break, source line and caret mark take
    // rows 1 to 3, so row 4 holds the "Parse error" text.
    frame->HandleLogRecord(QStringLiteral("==== Supply.tdl ===="), VelLogInfo, 0);
    frame->HandleLogRecord(QStringLiteral("\nSET x\n  ^\nParse error in 'Supply.tdl', line 4 column 3: syntax error\n"),
                           VelLogError, 0);
    frame->LogWindow()->SetCaretLine(4);
    frame->LogWindowDblClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::make_pair(QStringLiteral("Supply.tdl"), 4));
    EXPECT_TRUE(frame->EditorPanel()->isVisibleTo(frame.get()));

    frame->ShowForTest();
    // The test view handles the same double-click without a jump.
    frame->LogWindowDblClick();
    EXPECT_EQ(shown.size(), 1u) << "the test view does not jump";
}

TEST_F(RunAndDebugFrameTest, OpenScriptFromTheTreeCreatesAMissingFile) {
    // Points the script folder at dataDir; Kept.tdl already exists there with 9 bytes.
    frame->SetPcb(QStringLiteral("Board"), dataDir);
    std::ofstream(folder.Path() / "Kept.tdl") << "LOG \"x\";\n";
    frame->OpenScriptInEditor(QStringLiteral("Kept.tdl"));
    // A missing name is created and loaded. A name that is only the extension, or an empty name,
    // loads nothing.
    frame->OpenScriptInEditor(QStringLiteral("New.tdl"));
    frame->OpenScriptInEditor(QStringLiteral(".tdl"));
    frame->OpenScriptInEditor(QString());
    EXPECT_EQ(loaded,
              (std::vector<QString>{dataDir + QStringLiteral("/Kept.tdl"), dataDir + QStringLiteral("/New.tdl")}));
    EXPECT_TRUE(QFile::exists(dataDir + QStringLiteral("/New.tdl")));
    // The existing script still has its 9 bytes.
    EXPECT_EQ(QFile(dataDir + QStringLiteral("/Kept.tdl")).size(), 9) << "an existing script is never overwritten";
}

TEST_F(RunAndDebugFrameTest, ScriptDirectoryOfAPcb) {
    // A relative script path is taken under dataDir/PCBs; an absolute one is kept as it is.
    frame->SetPcb(QStringLiteral("Board"), QStringLiteral("Board"));
    EXPECT_EQ(frame->ScriptDirectory(), dataDir + QStringLiteral("/PCBs/Board"));
    frame->SetPcb(QStringLiteral("Board"), QStringLiteral("/srv/scripts"));
    EXPECT_EQ(frame->ScriptDirectory(), QStringLiteral("/srv/scripts"));
}

TEST_F(RunAndDebugFrameTest, ShowTheLogFile) {
    // With no log file yet, ShowLogFile reports it with a message naming the PCB.
    FakeDesktopOpener opener(folder.Path(), 0);
    frame->ShowLogFile();
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, QStringLiteral("There is no log file for PCB 'Board'"));
    frame->acRunExecute();
    Session(QStringLiteral("x"), VelPassed);
    frame->ShowLogFile();
    const std::string log = (dataDir + QStringLiteral("/Log/Board.log")).toStdString();
    // The opener ended well: once its result is in, there is no message.
    ASSERT_TRUE(PumpUntil([&] { return DesktopOpenersRunning() == 0; }));
    EXPECT_EQ(opener.Opened(), std::vector<std::string>{log});
    EXPECT_EQ(prompts.prompts.size(), 1u);
}

}  // namespace

// The screen with its own script editor in the editor panel.
class RunAndDebugEditorTest : public ::testing::Test {
protected:
    // No UseScriptEditing call here, so the frame works with its own script editor. scriptDir
    // serves both as the data folder and as the PCB's script folder.
    RunAndDebugEditorTest() {
        TUutDataSource uuts(db.Db());
        uuts.SetValue(uuts.AppendRecord(), TUutDataSource::kItemName, "Board");
        scriptDir = QString::fromStdString(folder.Path().string());
        frame = std::make_unique<TfrRunAndDebug>(db.Db(), scriptDir);
        frame->resize(1000, 700);
        frame->SetPcb(QStringLiteral("Board"), scriptDir);
        std::ofstream(folder.Path() / "Supply.tdl") << "LOG \"a\";\nLOG \"b\";\nLOG \"c\";\nSET x\nLOG \"e\";\n";
    }

    RecordingPromptService prompts;
    TestDatabase db;
    TestFolder folder;
    QString scriptDir;
    std::unique_ptr<TfrRunAndDebug> frame;
};

TEST_F(RunAndDebugEditorTest, ParseErrorLineOpensTheScriptAtItsLine) {
    ASSERT_NE(frame->ScriptEditor(), nullptr);
    frame->ShowForEditDebug();
    // Without a header line, the error record's rows are 0 to 3, and row 3 holds the "Parse error"
    // text.
    frame->HandleLogRecord(QStringLiteral("\nSET x\n  ^\nParse error in 'Supply.tdl', line 4 column 3: syntax error\n"),
                           VelLogError, 0);
    frame->LogWindow()->SetCaretLine(3);
    frame->LogWindowDblClick();
    EXPECT_EQ(frame->ScriptEditor()->FileName(), scriptDir + QStringLiteral("/Supply.tdl"));
    EXPECT_EQ(frame->ScriptEditor()->ScriptGrid->selectionModel()->currentIndex().row() + 1, 4)
        << "the error's line is selected";
    EXPECT_FALSE(frame->IsScriptModified());
}

TEST_F(RunAndDebugEditorTest, EditorIsLockedWhileASessionRuns) {
    // This engine is local to the test and is destroyed before the fixture's frame, so it is
    // unbound at the end of the test.
    FakeEngine engine;
    frame->Execution().SetCalvex(&engine);
    const int suite = db.Int("SELECT id FROM testsuite");
    // A Supply script in the suite, picked up by the next SetPcb, gives Run something to start.
    db.Exec("INSERT INTO script VALUES (null, 'Supply', '', 1, 1, 0, " + std::to_string(suite) + ")");
    frame->SetPcb(QStringLiteral("Board"), scriptDir);
    frame->acRunExecute();
    ASSERT_EQ(engine.runs.size(), 1u);
    EXPECT_FALSE(frame->ScriptEditor()->Editable());
    frame->Execution().OnSessionFinished(VelPassed, 1);
    EXPECT_TRUE(frame->ScriptEditor()->Editable());
    // FakeEngine gives the frame no debugger handle.
    EXPECT_EQ(frame->GetEngineHandle(), nullptr) << "no debugger without an opened engine";
    frame->Execution().SetCalvex(nullptr);
}

// The log is a way into the editor that none of its actions guards: a
// double-click on a line of another script, while a session runs, leaves
// the running script in the editor.
TEST_F(RunAndDebugEditorTest, LogJumpDuringARunKeepsTheRunningScript) {
    FakeEngine engine;
    frame->Execution().SetCalvex(&engine);
    const int suite = db.Int("SELECT id FROM testsuite");
    db.Exec("INSERT INTO script VALUES (null, 'Main', '', 1, 1, 0, " + std::to_string(suite) + ")");
    std::ofstream(folder.Path() / "Main.tdl") << "LOG \"m\";\n";
    frame->show();
    frame->ShowForEditDebug();
    frame->OpenScriptInEditor(QStringLiteral("Main.tdl"));
    TfrScriptEditor* editor = frame->ScriptEditor();
    frame->acRunExecute();
    ASSERT_EQ(engine.runs.size(), 1u);
    frame->HandleLogRecord(QStringLiteral("\nSET x\n  ^\nParse error in 'Supply.tdl', line 4 column 3: syntax error\n"),
                           VelLogError, 0);
    // Flush brings the queued record into the model, so row 3 exists before its rectangle is
    // measured.
    TLogWindow* log = frame->LogWindow();
    log->Flush();
    const QPoint errorLine = log->visualRect(log->model()->index(3, 0)).center();
    // A real double-click on the error row during the run leaves Main.tdl and its text in the
    // editor.
    QTest::mouseDClick(log->viewport(), Qt::LeftButton, {}, errorLine);
    ASSERT_EQ(log->CaretLine(), 3) << "the error's line was double-clicked";
    EXPECT_EQ(editor->FileName(), scriptDir + QStringLiteral("/Main.tdl"));
    EXPECT_EQ(editor->Document().Texts(), std::vector<std::string>{"LOG \"m\";"});
    frame->Execution().OnSessionFinished(VelPassed, 1);
    // Once the session has ended, the same double-click loads Supply.tdl.
    QTest::mouseDClick(log->viewport(), Qt::LeftButton, {}, errorLine);
    EXPECT_EQ(editor->FileName(), scriptDir + QStringLiteral("/Supply.tdl")) << "after the run the log leads there";
    frame->Execution().SetCalvex(nullptr);
}
