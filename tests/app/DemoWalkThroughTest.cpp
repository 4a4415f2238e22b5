// A person's first session on the demo installation, through the real main
// window as scripts/run.sh starts it: the PCB manager's Refresh lists the
// simulated test head, the demo PCB is focused and connected, the Test
// screen runs its suite, and the Edit & Debug screen stops the next run at
// a breakpoint, goes on from it, and aborts the run after.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "DemoProgramTest.h"
#include "PromptAnswerer.h"
#include "PumpEvents.h"
#include "QStringPrinter.h"
#include "RecordingPromptService.h"
#include "ScopedEnvironment.h"
#include "ScopedSeam.h"
#include "Screenshot.h"
#include "TestDatabase.h"
#include "controllers/QtxDiscoveryFrame.h"
#include "editor/CommandEditorForm.h"
#include "editor/ScriptEditorFrame.h"
#include "editor/ScriptGridModel.h"
#include "pcbs/ChooserFrame.h"
#include "sessions/LogWindow.h"
#include "sessions/RunAndDebugFrame.h"
#include "sessions/TestSuiteFrame.h"
#include "shell/Main.h"
#include "shell/StartUp.h"
#include "station/Station.h"
#include "tools/ToolsFrame.h"

namespace {

constexpr int kSessionMs = 60000;
constexpr int kBreakpointLine = 3;  // Analog.tdl: TEST_ANALOG [101] EXPECT > 3200;

class DemoWalkThroughTest : public DemoProgramTest {
protected:
    // A click (or a double click) at a point, as the mouse makes it.
    static void ClickAt(QWidget* widget, const QPoint& at, bool twice = false) {
        const QPoint global = widget->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
        if (!twice) return;
        QMouseEvent again(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &again);
    }
    static void ClickCell(QTableView* grid, const QModelIndex& index, bool twice = false) {
        ClickAt(grid->viewport(), grid->visualRect(index).center(), twice);
    }

    TfrScriptEditor* Editor() const { return frame->ScriptEditor(); }
    QString LogText() const { return frame->Log().Lines().join(QLatin1Char('\n')); }
    bool Running() { return frame->Execution().Running(); }
    std::vector<int> Images() const {
        std::vector<int> images;
        QTreeWidgetItem* scripts = frame->TestSuite()->ScriptsRoot();
        for (int i = 0; i < scripts->childCount(); ++i) images.push_back(TfrTestSuite::StateImageOf(scripts->child(i)));
        return images;
    }
    // Run on the screen's toolbar; a run after a failed one asks whether to
    // run the failed tests only, and the person says No.
    void ClickRun() {
        ASSERT_TRUE(PumpUntil([this] { return frame->acRun->isEnabled(); }, 10000))
            << frame->CanRunReason().toStdString();
        prompts.answers = {PromptService::Answer::No};
        frame->acRun->trigger();
        ASSERT_TRUE(Running());
    }
    void AwaitEnd() {
        ASSERT_TRUE(PumpUntil([this] { return !Running(); }, kSessionMs)) << LogText().toStdString();
        frame->LogWindow()->Flush();
    }
    // The demo PCB connected in the PCB manager, as a person connects it.
    void ConnectDemoBoard() {
        screen->ActivateTile(TMainScreen::kTagChooser);
        if (chooser->ActivePcbName() == QStringLiteral("DemoBoard")) return;
        chooser->Discovery()->findChild<QToolButton*>(QStringLiteral("NavigatorRefresh"))->click();
        ClickCell(chooser->UutGrid(),
                  chooser->UutModel().index(chooser->UutModel().RowOfUut(1), TUutDataSource::kItemName));
        chooser->NavigatorTool(TfrChooser::kConnect)->click();
        ASSERT_EQ(chooser->ActivePcbName(), "DemoBoard");
    }
    // A run of the demo suite on Edit & Debug, standing at the breakpoint in
    // the analog script (set afresh for the engine now bound).
    void RunToBreakpoint() {
        screen->ActivateTile(TMainScreen::kTagEditor);
        QCoreApplication::processEvents();
        // On the script's name, beside its check box.
        QTreeWidget* tree = frame->TestSuite()->Tree();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(tree->columnViewportPosition(1) + 8,
                                 tree->visualItemRect(frame->TestSuite()->ScriptsRoot()->child(2)).center().y()));
        ASSERT_TRUE(Editor()->FileName().endsWith(QStringLiteral("/DemoBoard/Analog.tdl")));
        const QModelIndex marker =
            Editor()->ScriptGrid->model()->index(kBreakpointLine - 1, TScriptGridModel::kMarkerColumn);
        if (Editor()->Document().Lines()[kBreakpointLine - 1].marker == "B")
            ClickCell(Editor()->ScriptGrid, marker, true);
        ClickCell(Editor()->ScriptGrid, marker, true);
        ASSERT_EQ(Editor()->Document().Lines()[kBreakpointLine - 1].marker, "B");
        ClickRun();
        AwaitBreakpoint();
    }
    QString LogFileText() const {
        QFile file(QString::fromStdString((installation.Path() / "data/Log/DemoBoard.log").string()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    void AwaitBreakpoint() {
        ASSERT_TRUE(PumpUntil([this] { return Editor()->DebugLine() == kBreakpointLine; }, kSessionMs))
            << LogText().toStdString();
        frame->LogWindow()->Flush();
        EXPECT_TRUE(Editor()->acRun->isEnabled()) << "Run goes on from the stop";
        EXPECT_TRUE(Running());
    }
};

TEST_F(DemoWalkThroughTest, RefreshConnectTestAndDebugTheDemoPcb) {
    // The PCB manager: Refresh lists the head, the demo PCB is focused and
    // connected.
    screen->ActivateTile(TMainScreen::kTagChooser);
    TQtxDiscovery* discovery = chooser->Discovery();
    discovery->findChild<QToolButton*>(QStringLiteral("NavigatorRefresh"))->click();
    ASSERT_EQ(discovery->Grid()->rowCount(), 1);
    EXPECT_EQ(discovery->Grid()->item(0, TQtxDiscovery::kColName)->text(), "5001");
    EXPECT_EQ(discovery->Grid()->item(0, TQtxDiscovery::kColType)->text(), "Test Head T1");
    EXPECT_EQ(discovery->Grid()->item(0, TQtxDiscovery::kColConnection)->text(), "USB");
    EXPECT_EQ(discovery->Grid()->item(0, TQtxDiscovery::kColLocation)->text(), "Demo line");
    const int uutRow = chooser->UutModel().RowOfUut(1);
    ASSERT_GE(uutRow, 0);
    ClickCell(chooser->UutGrid(), chooser->UutModel().index(uutRow, TUutDataSource::kItemName));
    QToolButton* connect = chooser->NavigatorTool(TfrChooser::kConnect);
    ASSERT_TRUE(connect->isEnabled());
    connect->click();
    ASSERT_EQ(chooser->ActivePcbName(), "DemoBoard");
    ASSERT_NE(screen->Station().Engine(), nullptr);

    // The Test screen runs the suite: the last script fails on purpose.
    screen->ActivateTile(TMainScreen::kTagTest);
    ClickRun();
    AwaitEnd();
    EXPECT_EQ(frame->RunState(), TTestExecution::kFailed);
    EXPECT_EQ(Images(), (std::vector<int>{TfrTestSuite::kImagePassed, TfrTestSuite::kImagePassed,
                                          TfrTestSuite::kImagePassed, TfrTestSuite::kImageFailed}));
    EXPECT_TRUE(LogText().contains(QStringLiteral("[Failure] Test on analog input failed (actual value: 0)")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("One or more tests FAILED")));

    // Edit & Debug: a breakpoint in the analog script stops the next run.
    screen->ActivateTile(TMainScreen::kTagEditor);
    QTreeWidget* tree = frame->TestSuite()->Tree();
    ClickAt(tree->viewport(), tree->visualItemRect(frame->TestSuite()->ScriptsRoot()->child(2)).center());
    ASSERT_TRUE(Editor()->FileName().endsWith(QStringLiteral("/DemoBoard/Analog.tdl")));
    ClickCell(Editor()->ScriptGrid,
              Editor()->ScriptGrid->model()->index(kBreakpointLine - 1, TScriptGridModel::kMarkerColumn), true);
    ASSERT_EQ(Editor()->Document().Lines()[kBreakpointLine - 1].marker, "B");
    ClickRun();
    AwaitBreakpoint();
    EXPECT_TRUE(LogText().contains(QStringLiteral("==== Analog.tdl ====")));
    EXPECT_FALSE(LogText().contains(QStringLiteral("==== Reference.tdl ===="))) << "the run waits at the breakpoint";
    SaveScreenshot(*screen, "edit-debug-breakpoint.png");

    // Run in the editor goes on; the run ends as before.
    Editor()->acRun->trigger();
    AwaitEnd();
    EXPECT_EQ(frame->RunState(), TTestExecution::kFailed);
    EXPECT_EQ(Editor()->DebugLine(), 0) << "no stop line once the run goes on";
    EXPECT_TRUE(LogText().contains(QStringLiteral("==== Reference.tdl ====")));

    // A second run stops again and is aborted there.
    ClickRun();
    AwaitBreakpoint();
    ASSERT_TRUE(frame->acAbort->isEnabled());
    frame->acAbort->trigger();
    EXPECT_FALSE(Running()) << "Abort gives the screen back at once";
    // The engine's summary follows when the aborted session has ended.
    ASSERT_TRUE(PumpUntil(
        [this] {
            frame->LogWindow()->Flush();
            return LogText().contains(QStringLiteral("[Verdict] ===="));
        },
        kSessionMs));
    EXPECT_TRUE(LogText().contains(QStringLiteral("[Info   ] Test execution aborted")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("[Info   ] Remaining tests are not executed!")));
    EXPECT_EQ(frame->RunState(), TTestExecution::kFailed) << "a run stopped before its end fails";
    EXPECT_EQ(Editor()->DebugLine(), 0);
    EXPECT_FALSE(LogText().contains(QStringLiteral("==== Reference.tdl ===="))) << "nothing runs after the abort";
    for (const auto& prompt : prompts.prompts) EXPECT_EQ(prompt.text, QStringLiteral("Run failed tests only?"));

    // A double click in a line's text opens the command editor on it; a new
    // value and Replace write the line back, and Save stores it.
    const QModelIndex setLine = Editor()->ScriptGrid->model()->index(1, TScriptGridModel::kTextColumn);
    ClickCell(Editor()->ScriptGrid, setLine, true);
    TCommandEditor* commandEditor = Editor()->CommandEditor;
    ASSERT_NE(commandEditor, nullptr);
    ASSERT_TRUE(commandEditor->isVisible());
    EXPECT_EQ(commandEditor->FormCaption->text(), QStringLiteral("SET_ANALOG"));
    ASSERT_EQ(commandEditor->ParameterNameGrid->rowCount(), 2);
    commandEditor->ParameterNameGrid->item(1, 1)->setText(QStringLiteral("1600"));
    commandEditor->ReplaceButton->click();
    EXPECT_FALSE(commandEditor->isVisible());
    EXPECT_EQ(Editor()->Document().Lines()[1].text, "SET_ANALOG [ 101 ] = 1600;");
    Editor()->acSave->trigger();
    std::ifstream saved(Editor()->FileName().toStdString());
    std::string first, second;
    std::getline(saved, first);
    std::getline(saved, second);
    EXPECT_EQ(second, "SET_ANALOG [ 101 ] = 1600;\r");
}

}  // namespace

namespace {

// Close while the demo suite runs and the editor holds an unsaved script:
// the abort question, then the discard question, also when the run ends
// while the abort question is open.
TEST_F(DemoWalkThroughTest, ClosingDuringARunAsksAboutTheUnsavedScript) {
    screen->ActivateTile(TMainScreen::kTagChooser);
    chooser->Discovery()->findChild<QToolButton*>(QStringLiteral("NavigatorRefresh"))->click();
    ClickCell(chooser->UutGrid(),
              chooser->UutModel().index(chooser->UutModel().RowOfUut(1), TUutDataSource::kItemName));
    chooser->NavigatorTool(TfrChooser::kConnect)->click();
    ASSERT_EQ(chooser->ActivePcbName(), "DemoBoard");
    screen->ActivateTile(TMainScreen::kTagEditor);
    QCoreApplication::processEvents();
    QTest::mouseClick(Editor()->ToolBar->widgetForAction(Editor()->acInsert), Qt::LeftButton);
    ASSERT_TRUE(frame->IsScriptModified());
    screen->ActivateTile(TMainScreen::kTagTest);
    ASSERT_TRUE(PumpUntil([this] { return frame->acRun->isEnabled(); }, 10000));

    std::vector<int> exits;
    screen->SetExitHandler([&](int code) { exits.push_back(code); });
    QPushButton* close = screen->findChild<QWidget*>(QStringLiteral("BottomBar"))
                             ->findChild<QPushButton*>(QStringLiteral("CloseButton"));
    PromptAnswerer boxes;
    boxes.Answer({{QMessageBox::Yes}});
    QTest::mouseClick(frame->findChild<QToolBar*>(QStringLiteral("ToolBar1"))->widgetForAction(frame->acRun),
                      Qt::LeftButton);
    ASSERT_TRUE(Running());
    boxes.Answer({{QMessageBox::No}});
    QTest::mouseClick(close, Qt::LeftButton);
    boxes.Answer(
        {{QMessageBox::Yes, [this] { PumpUntil([this] { return !Running(); }, kSessionMs); }}, {QMessageBox::No}});
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(Running());
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(boxes.Texts(),
              (std::vector<QString>{
                  QStringLiteral("The script in de editor is not saved.\nDo you want to continue anyway?"),
                  QStringLiteral("Abort the currently running test and close ordwin?"),
                  QStringLiteral("Abort the currently running test and close ordwin?"),
                  QStringLiteral("There is an unsaved script in the editor.\nDiscard the changes and close ordwin?")}));
}

// Every text a person can read in the shown windows: labels, buttons,
// fields, the headers and rows of lists and trees, and window titles.
QStringList ShownTexts() {
    QStringList texts;
    const auto addRows = [&texts](const QAbstractItemModel* model, const QModelIndex& parent,
                                  const auto& self) -> void {
        for (int row = 0; row < model->rowCount(parent); ++row)
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                texts << index.data().toString();
                self(model, index, self);
            }
    };
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        texts << window->windowTitle();
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (!widget->isVisible()) continue;
            if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
            if (auto* field = qobject_cast<QLineEdit*>(widget)) texts << field->text();
            if (auto* header = qobject_cast<QHeaderView*>(widget)) {
                for (int section = 0; section < header->count(); ++section)
                    if (!header->isSectionHidden(section))
                        texts << header->model()->headerData(section, header->orientation()).toString();
            } else if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
                addRows(view->model(), view->rootIndex(), addRows);
            }
        }
    }
    return texts;
}

// A PCB beside the demo's that nothing has activated, with one script.
class DemoSparePcbTest : public DemoWalkThroughTest {
protected:
    void BeforeStart() override {
        const std::filesystem::path folder = installation.Path() / "data/PCBs/Spare";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Check.tdl") << "LOG \"spare\";\r\n";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((installation.Path() / "data/Data/Ordwin").c_str(), &db), SQLITE_OK);
        const char* sql =
            "INSERT INTO uut VALUES (null, 'Spare', 1, '');"
            "INSERT INTO testsuite VALUES (null, 'Spare', '', 'Spare', last_insert_rowid());"
            "INSERT INTO script SELECT null, 'Check', '', 0, 1, 0, id FROM testsuite WHERE name = 'Spare';";
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    int SpareRow() const { return NamedRow(QStringLiteral("Spare")); }
    int NamedRow(const QString& name) const {
        for (int row = 0; row < chooser->UutModel().rowCount(); ++row)
            if (chooser->UutModel().index(row, TUutDataSource::kItemName).data().toString() == name) return row;
        return -1;
    }
    // What Edit & Debug and Test each show that names `pcb`.
    std::vector<QStringList> ScreensNaming(const QString& pcb) {
        std::vector<QStringList> naming;
        for (const int tile : {TMainScreen::kTagEditor, TMainScreen::kTagTest}) {
            ClickTile(tile);
            naming.push_back(ShownTexts().filter(pcb));
        }
        return naming;
    }
};

// Edit & Debug shows the focused PCB while none is active. Deleting that
// PCB with a script edited for it asks first: No keeps the PCB and the
// edit, Yes deletes it and the screen shows no PCB any more.
TEST_F(DemoSparePcbTest, DeletingThePcbBeingEditedAsksAndClearsTheScreen) {
    const QString notSaved = QStringLiteral("Current script file is not saved. Discard changes?");
    const struct {
        const char* what;
        QMessageBox::StandardButton discard;
        bool deleted;
    } cases[] = {{"No keeps it", QMessageBox::No, false}, {"Yes deletes it", QMessageBox::Yes, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClickTile(TMainScreen::kTagChooser);
        ASSERT_NE(SpareRow(), -1);
        ClickCell(chooser->UutGrid(), chooser->UutModel().index(SpareRow(), TUutDataSource::kItemName));
        ClickTile(TMainScreen::kTagEditor);
        ASSERT_EQ(frame->TestSuite()->PcbName(), "Spare");
        QTest::mouseClick(Editor()->ToolBar->widgetForAction(Editor()->acInsert), Qt::LeftButton);
        ASSERT_TRUE(frame->IsScriptModified());

        ClickTile(TMainScreen::kTagChooser);
        PromptAnswerer boxes({{QMessageBox::Yes}, {c.discard}});
        QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kDelete), Qt::LeftButton);
        EXPECT_EQ(boxes.Texts(), (std::vector<QString>{QStringLiteral("Delete record?"), notSaved}));
        EXPECT_EQ(SpareRow() == -1, c.deleted);
        EXPECT_EQ(frame->IsScriptModified(), !c.deleted);
        EXPECT_EQ(frame->TestSuite()->PcbName(), c.deleted ? QString() : QStringLiteral("Spare"));
        EXPECT_EQ(screen->Station().ActivePcb().name, c.deleted ? QString() : QStringLiteral("Spare"));
        EXPECT_EQ(frame->TestSuite()->ScriptsRoot() == nullptr, c.deleted) << "no scripts of a deleted PCB";
    }
}

// The PCB the screens show is deleted by "–" and Yes in the real box: no
// screen names it after. A PCB deleted while another is connected leaves
// the screens naming the connected one (control).
TEST_F(DemoSparePcbTest, NoScreenNamesADeletedPcb) {
    const struct {
        const char* what;
        QString deleted;
        bool demoConnected;  // the screens show the demo PCB throughout
    } rows[] = {{"another PCB deleted", QStringLiteral("Spare"), true},
                {"the shown PCB deleted", QStringLiteral("DemoBoard"), false}};
    const QString demo = QStringLiteral("DemoBoard");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ConnectDemoBoard();
        ClickCell(chooser->UutGrid(), chooser->UutModel().index(NamedRow(row.deleted), TUutDataSource::kItemName));
        if (!row.demoConnected) {
            chooser->NavigatorTool(TfrChooser::kConnect)->click();
            ASSERT_EQ(chooser->ActivePcbId(), -1);
        }
        for (const QStringList& naming : ScreensNaming(demo)) ASSERT_FALSE(naming.isEmpty());

        ClickTile(TMainScreen::kTagChooser);
        PromptAnswerer boxes;
        boxes.Answer({QMessageBox::Yes});  // Delete record?
        QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kDelete), Qt::LeftButton);
        ASSERT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Delete record?")});
        ASSERT_EQ(NamedRow(row.deleted), -1);
        for (const QStringList& naming : ScreensNaming(row.deleted))
            EXPECT_EQ(naming, QStringList()) << "the deleted PCB";
        if (row.demoConnected)
            for (const QStringList& naming : ScreensNaming(demo)) EXPECT_FALSE(naming.isEmpty());
    }
}

}  // namespace

namespace {

// Whatever closes the engine while a run stands at a breakpoint asks
// first: No leaves the run as it was; Yes aborts it, lets it end and be
// logged to its end, and only then closes the engine or hands the head
// over. Each question is answered by a click in the real box.
TEST_F(DemoWalkThroughTest, WhateverClosesTheEngineDuringARunAsksAndLogsTheRunToItsEnd) {
    const QString abort = QStringLiteral("Abort the currently running test?");
    std::vector<int> exits;
    screen->SetExitHandler([&](int code) { exits.push_back(code); });
    TfrTools* tools = screen->ToolsFrame();
    const auto runEnded = [&] {
        EXPECT_FALSE(Running());
        EXPECT_FALSE(frame->Execution().AwaitingReport());
        EXPECT_FALSE(frame->acAbort->isEnabled()) << "the screens are no longer running";
    };
    struct Route {
        const char* label;
        QString question;
        std::function<void()> act;
        // After Yes: where the engine went.
        std::function<void()> check;
    };
    const Route routes[] = {
        {"the PCB manager's deactivate", abort,
         [&] {
             screen->ActivateTile(TMainScreen::kTagChooser);
             QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kConnect), Qt::LeftButton);
         },
         [&] {
             runEnded();
             EXPECT_EQ(chooser->ActivePcbName(), QString());
             EXPECT_EQ(screen->Station().Engine(), nullptr);
         }},
        {"the window system's close", QStringLiteral("Abort the currently running test and close ordwin?"),
         [&] { screen->windowHandle()->close(); },
         [&] {
             runEnded();
             EXPECT_EQ(exits, std::vector<int>{0});
         }},
        {"the Tools screen's self-test", abort,
         [&] {
             screen->ActivateTile(TMainScreen::kTagTools);
             tools->HeadNode(8)->setCheckState(0, Qt::Checked);
             ASSERT_TRUE(tools->SelftestButton()->isEnabled());
             QTest::mouseClick(tools->SelftestButton(), Qt::LeftButton);
         },
         [&] {
             // The head is handed over and its self-test runs.
             EXPECT_TRUE(screen->SelfTestPcbActive());
             EXPECT_EQ(screen->Station().TakenHead(), 8);
             if (!Running()) {
                 ASSERT_TRUE(PumpUntil([this] { return frame->acRun->isEnabled(); }, 20000))
                     << frame->CanRunReason().toStdString();
                 frame->acRun->trigger();
             }
             EXPECT_TRUE(PumpUntil([&] { return tools->SelfTestVerdict() != -1; }, kSessionMs));
         }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.label);
        ASSERT_NO_FATAL_FAILURE(ConnectDemoBoard());
        ASSERT_NO_FATAL_FAILURE(RunToBreakpoint());
        exits.clear();
        // The log file takes the lines over every half second: it shows this
        // run up to its stop once the last session's verdict is gone from it.
        const QString sessionVerdict = QStringLiteral("[Verdict] ====");
        ASSERT_TRUE(PumpUntil([&] {
            const QString file = LogFileText();
            return file.contains(QStringLiteral("==== Analog.tdl ====")) && !file.contains(sessionVerdict);
        })) << LogFileText().toStdString();
        const IEngineBinding* engine = screen->Station().Engine();
        {
            PromptAnswerer boxes;
            boxes.Answer({{QMessageBox::No}});
            route.act();
            EXPECT_EQ(boxes.Texts(), std::vector<QString>{route.question});
        }
        EXPECT_TRUE(Running()) << "No changes nothing";
        EXPECT_EQ(Editor()->DebugLine(), kBreakpointLine);
        EXPECT_EQ(screen->Station().Engine(), engine);
        EXPECT_TRUE(frame->acAbort->isEnabled());
        EXPECT_FALSE(LogFileText().contains(sessionVerdict));
        EXPECT_TRUE(exits.empty());

        {
            // The self-test's docking question comes once the run has ended.
            PromptAnswerer boxes;
            boxes.Answer({{QMessageBox::Yes}, {QMessageBox::Ok}});
            route.act();
            ASSERT_FALSE(boxes.Texts().empty());
            EXPECT_EQ(boxes.Texts().front(), route.question);
        }
        const QString file = LogFileText();
        EXPECT_TRUE(file.contains(QStringLiteral("[Info   ] Remaining tests are not executed!"))) << file.toStdString();
        EXPECT_TRUE(file.contains(QStringLiteral("[Verdict] ===="))) << file.toStdString();
        EXPECT_FALSE(file.contains(QStringLiteral("Calvex is initialized"))) << "another engine's lines stay out";
        route.check();
    }
}

// A question asked because a test runs is about what is true when it is
// answered: the run stopped at its breakpoint goes on while the box is open
// and ends on its own, so the box goes unanswered, nothing is aborted (the
// log has the run to its verdict, every test run) and the action goes on.
// Beside it, a run still running when Yes is clicked is aborted and logged
// to its end. A fresh window each time: one that closed stays closing.
TEST_F(DemoWalkThroughTest, ARunThatEndsWhileItsQuestionIsOpenIsNotAborted) {
    const QString close = QStringLiteral("Abort the currently running test and close ordwin?");
    std::vector<int> exits;
    struct Route {
        const char* label;
        QString question;
        std::function<void()> act;
        std::function<bool()> done;
        bool again;  // a person can ask again while the box is open
    };
    const auto closed = [&] { return exits == std::vector<int>{0}; };
    const Route routes[] = {
        {"the Close button", close,
         [&] {
             QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("BottomBar"))
                                   ->findChild<QPushButton*>(QStringLiteral("CloseButton")),
                               Qt::LeftButton);
         },
         closed, false},
        {"the window system's close", close, [&] { screen->windowHandle()->close(); }, closed, true},
        {"the PCB manager's deactivate", QStringLiteral("Abort the currently running test?"),
         [&] {
             screen->ActivateTile(TMainScreen::kTagChooser);
             QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kConnect), Qt::LeftButton);
         },
         [&] { return chooser->ActivePcbName().isEmpty(); }, false},
    };
    struct Case {
        const char* label;
        bool runEnds;  // goes on from the breakpoint and ends while the box is open
        QMessageBox::StandardButton answer;
        bool twice;  // asked again by the same way while the box is open
    };
    const Case cases[] = {
        {"the run ends while asked", true, QMessageBox::No, false},
        {"the run still runs, Yes", false, QMessageBox::Yes, false},
        {"asked twice, the run ends while asked", true, QMessageBox::No, true},
        {"asked twice, the run still runs, Yes", false, QMessageBox::Yes, true},
    };
    for (const Route& route : routes) {
        for (const Case& c : cases) {
            if (c.twice && !route.again) continue;
            SCOPED_TRACE(std::string(route.label) + ": " + c.label);
            screen.reset();
            ASSERT_NO_FATAL_FAILURE(StartScreen());
            exits.clear();
            screen->SetExitHandler([&](int code) { exits.push_back(code); });
            ASSERT_NO_FATAL_FAILURE(ConnectDemoBoard());
            ASSERT_NO_FATAL_FAILURE(RunToBreakpoint());
            // The file holds this run up to its stop once the last run's
            // verdict is gone from it.
            const QString verdict = QStringLiteral("[Verdict] ====");
            ASSERT_TRUE(PumpUntil([&] {
                const QString file = LogFileText();
                return file.contains(QStringLiteral("==== Analog.tdl ====")) && !file.contains(verdict);
            })) << LogFileText().toStdString();
            MessageBoxAnswerer::Reply reply(c.answer);
            reply.whileOpen = [&] {
                if (c.twice) route.act();
                if (!c.runEnds) return;
                Editor()->acRun->trigger();
                PumpUntil([this] { return !Running(); }, kSessionMs);
            };
            PromptAnswerer boxes({reply});
            route.act();
            EXPECT_EQ(boxes.Texts(), std::vector<QString>{route.question});
            EXPECT_TRUE(route.done()) << "the action goes on, once";
            EXPECT_FALSE(Running());
            ASSERT_TRUE(PumpUntil([&] { return LogFileText().contains(verdict); })) << LogFileText().toStdString();
            const QString run = LogFileText();
            EXPECT_EQ(run.contains(QStringLiteral("Remaining tests are not executed!")), !c.runEnds)
                << run.toStdString();
        }
    }
}

// The engine closed under a run without a question (the program ending
// otherwise): what it reported until it closed still reaches the log file,
// the run's end included.
TEST_F(DemoWalkThroughTest, AnEngineClosedDuringARunLogsTheRunToItsEnd) {
    ASSERT_NO_FATAL_FAILURE(ConnectDemoBoard());
    ASSERT_NO_FATAL_FAILURE(RunToBreakpoint());
    // The file takes the lines over at least every half second.
    ASSERT_TRUE(PumpUntil([this] { return LogFileText().contains(QStringLiteral("==== Analog.tdl ====")); }));
    screen->Station().CloseEngine();
    const QString file = LogFileText();
    EXPECT_TRUE(file.contains(QStringLiteral("[Info   ] Remaining tests are not executed!"))) << file.toStdString();
    EXPECT_TRUE(file.contains(QStringLiteral("[Verdict] ===="))) << file.toStdString();
    EXPECT_FALSE(Running());
    EXPECT_FALSE(frame->acAbort->isEnabled()) << "the screens are no longer running";
}

}  // namespace
