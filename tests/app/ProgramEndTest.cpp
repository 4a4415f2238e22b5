// However the program ends (its Close button, the window system's close
// message, the signals of logout, a lost terminal and Ctrl+C), a running
// test is aborted and logged to its end, what was typed on the User data
// page is in the settings file, the deciphered self-test script is gone,
// and the exit code is 0. The signals are sent to this process, whose
// program listens to them as the real one does.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSessionManager>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <span>
#include <sqlite3.h>
#include <string>

#include "DemoProgramTest.h"
#include "PromptAnswerer.h"
#include "PumpEvents.h"
#include "ScopedSeam.h"
#include "controllers/QtxDiscoveryFrame.h"
#include "controllers/discovery/LocalScan.h"
#include "editor/ScriptEditorFrame.h"
#include "editor/ScriptGridModel.h"
#include "platform/Settings.h"
#include "sessions/LogWindow.h"
#include "sessions/TestSuiteFrame.h"
#include "shell/Program.h"
#include "shell/TerminationSignals.h"
#include "station/Station.h"
#include "support/UserDataFrame.h"
#include "tools/ToolsFrame.h"

namespace {

constexpr int kSessionMs = 60000;
constexpr int kBreakpointLine = 3;  // Analog.tdl: TEST_ANALOG [101] EXPECT > 3200;
constexpr int kSelfTestHead = 8;
const QString kAbortAndClose = QStringLiteral("Abort the currently running test and close ordwin?");
const QString kTypedName = QStringLiteral("Erika");

class ProgramEndTest : public DemoProgramTest {
protected:
    enum class State { kIdle, kTestRunning, kUserDataTyped, kSelfTestDeciphered };
    enum class WayOut { kCloseButton, kCloseMessage, kSignal, kSessionEnd };
    struct WayOutRow {
        const char* label;
        WayOut way;
        int signalNumber;
    };
    // Every way the program ends; the session's end (the last) stores first
    // and is then ended by the desktop's signal.
    static constexpr WayOutRow kWaysOut[] = {
        {"Close button", WayOut::kCloseButton, 0}, {"the window system's close message", WayOut::kCloseMessage, 0},
        {"SIGTERM", WayOut::kSignal, SIGTERM},     {"SIGHUP", WayOut::kSignal, SIGHUP},
        {"SIGINT", WayOut::kSignal, SIGINT},       {"the session's end", WayOut::kSessionEnd, SIGTERM},
    };
    static std::span<const WayOutRow> WaysOutButTheSessionsEnd() { return std::span(kWaysOut).first(5); }

    // The log file holds the aborted run's end and its verdict.
    void ExpectTheRunLoggedToItsEnd() {
        const QString file = LogFileText();
        EXPECT_TRUE(file.contains(QStringLiteral("[Info   ] Test execution aborted"))) << file.toStdString();
        EXPECT_TRUE(file.contains(QStringLiteral("[Verdict] ===="))) << file.toStdString();
    }

    // The program as RunOrdwin makes it: its main window listens to the signals.
    void StartProgram() {
        TStartUp startUp(QStringLiteral("/opt/ordwin"));
        ASSERT_TRUE(startUp.Run());
        screen = std::make_unique<TMainScreen>(startUp);
        keyPath = screen->Options().KeyPath();
        screen->EndOnTerminationSignals(std::make_unique<TTerminationSignals>());
        screen->resize(1280, 800);
        screen->show();
        chooser = dynamic_cast<TfrChooser*>(screen->Chooser());
        frame = screen->RunAndDebugFrame();
        exits.clear();
        screen->SetExitHandler([this](int code) { exits.push_back(code); });
    }
    bool Running() const { return frame->Execution().Running(); }
    static void ClickAt(QWidget* widget, const QPoint& at, bool twice = false) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        if (twice) QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    }
    void ConnectDemoBoard() {
        ClickTile(TMainScreen::kTagChooser);
        chooser->Discovery()->findChild<QToolButton*>(QStringLiteral("NavigatorRefresh"))->click();
        QTableView* grid = chooser->UutGrid();
        ClickAt(grid->viewport(),
                grid->visualRect(chooser->UutModel().index(chooser->UutModel().RowOfUut(1), TUutDataSource::kItemName))
                    .center());
        QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kConnect), Qt::LeftButton);
        ASSERT_EQ(chooser->ActivePcbName(), "DemoBoard");
    }
    // A run of the demo suite on Edit & Debug, standing at a breakpoint.
    void RunToBreakpoint() {
        ASSERT_NO_FATAL_FAILURE(ConnectDemoBoard());
        ClickTile(TMainScreen::kTagEditor);
        QTreeWidget* tree = frame->TestSuite()->Tree();
        ClickAt(tree->viewport(),
                QPoint(tree->columnViewportPosition(1) + 8,
                       tree->visualItemRect(frame->TestSuite()->ScriptsRoot()->child(2)).center().y()));
        TfrScriptEditor* editor = frame->ScriptEditor();
        ASSERT_TRUE(editor->FileName().endsWith(QStringLiteral("/DemoBoard/Analog.tdl")));
        QTableView* grid = editor->ScriptGrid;
        ClickAt(grid->viewport(),
                grid->visualRect(grid->model()->index(kBreakpointLine - 1, TScriptGridModel::kMarkerColumn)).center(),
                true);
        ASSERT_EQ(editor->Document().Lines()[kBreakpointLine - 1].marker, "B");
        ASSERT_TRUE(PumpUntil([this] { return frame->acRun->isEnabled(); }, 10000));
        QTest::mouseClick(frame->findChild<QToolBar*>(QStringLiteral("ToolBar1"))->widgetForAction(frame->acRun),
                          Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return editor->DebugLine() == kBreakpointLine; }, kSessionMs));
        // The file has taken this run's start over (the last run's verdict is gone).
        ASSERT_TRUE(PumpUntil([this] {
            const QString file = LogFileText();
            return file.contains(QStringLiteral("==== Analog.tdl ====")) &&
                   !file.contains(QStringLiteral("[Verdict] ===="));
        }));
    }
    // A name typed into the User data page, the focus still in its field.
    void TypeUserData() {
        ClickTile(TMainScreen::kTagUserData);
        QLineEdit* field = screen->UserDataFrame()->FirstName;
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, kTypedName);
        ASSERT_EQ(field->text(), kTypedName);
        ASSERT_TRUE(field->hasFocus());
    }
    // The Tools screen's self-test of the demo head, deciphered and running.
    void RunSelfTest() {
        ASSERT_NO_FATAL_FAILURE(ConnectDemoBoard());
        ClickTile(TMainScreen::kTagTools);
        TfrTools* tools = screen->ToolsFrame();
        tools->HeadNode(kSelfTestHead)->setCheckState(0, Qt::Checked);
        ASSERT_TRUE(tools->SelftestButton()->isEnabled());
        {
            PromptAnswerer docking;
            docking.Answer({{QMessageBox::Ok}});
            QTest::mouseClick(tools->SelftestButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(std::filesystem::exists(SelfTestScript()));
        if (!Running()) {
            ASSERT_TRUE(PumpUntil([this] { return frame->acRun->isEnabled(); }, 20000));
            frame->acRun->trigger();
        }
        ASSERT_TRUE(Running());
    }
    void Reach(State state) {
        switch (state) {
        case State::kIdle: break;
        case State::kTestRunning: RunToBreakpoint(); break;
        case State::kUserDataTyped: TypeUserData(); break;
        case State::kSelfTestDeciphered: RunSelfTest(); break;
        }
    }
    void Leave(WayOut way, int signalNumber) {
        switch (way) {
        case WayOut::kCloseButton:
            QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("BottomBar"))
                                  ->findChild<QPushButton*>(QStringLiteral("CloseButton")),
                              Qt::LeftButton);
            break;
        case WayOut::kCloseMessage: screen->windowHandle()->close(); break;
        case WayOut::kSignal:
            ASSERT_EQ(kill(getpid(), signalNumber), 0);
            ASSERT_TRUE(PumpUntil([this] { return !exits.empty(); }, kSessionMs));
            break;
        case WayOut::kSessionEnd: {
            // The session manager's request to save, which comes before its end.
            auto* manager = qApp->findChild<QSessionManager*>();
            ASSERT_NE(manager, nullptr);
            emit qApp->commitDataRequest(*manager);
            break;
        }
        }
    }

    std::filesystem::path SelfTestScript() const { return installation.Path() / "data/PCBs/SelfTest/SelfTest.tdl"; }
    QString LogFileText() const {
        QFile file(QString::fromStdString((installation.Path() / "data/Log/DemoBoard.log").string()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    std::string StoredFirstName() const {
        std::string value;
        platform::Settings::Instance().Read(platform::SettingsScope::User, keyPath, "FirstName", value);
        return value;
    }

    // First column of the first row of `sql` on the database the program
    // left behind ("<none>" without a row).
    std::string Stored(const std::string& sql) const {
        const std::string file = (installation.Path() / "data/Data/Ordwin").string();
        sqlite3* db = nullptr;
        std::string value = "<none>";
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            sqlite3_finalize(statement);
            if (sql.rfind("UPDATE", 0) == 0) value = sqlite3_changes(db) == 1 ? "updated" : "not updated";
        }
        sqlite3_close(db);
        return value;
    }

    std::vector<int> exits;
    std::string keyPath;
};

TEST_F(ProgramEndTest, EveryWayOutLogsTheRunKeepsWhatWasTypedAndRemovesTheSelfTestScript) {
    using State = ProgramEndTest::State;
    const struct {
        const char* label;
        State state;
    } states[] = {
        {"idle", State::kIdle},
        {"test running", State::kTestRunning},
        {"User data typed, focus in the field", State::kUserDataTyped},
        {"self-test script deciphered", State::kSelfTestDeciphered},
    };
    screen.reset();
    for (const WayOutRow& way : WaysOutButTheSessionsEnd()) {
        for (const auto& state : states) {
            SCOPED_TRACE(std::string(way.label) + ", " + state.label);
            ASSERT_NO_FATAL_FAILURE(StartProgram());
            ASSERT_TRUE(platform::Settings::Instance().Write(keyPath, "FirstName", ""));
            screen->UserDataFrame()->FirstName->clear();
            ASSERT_NO_FATAL_FAILURE(Reach(state.state));
            const bool running = Running();
            // Only the close a person makes asks, and only while a test runs.
            PromptAnswerer boxes;
            boxes.Answer({{QMessageBox::Yes}});
            ASSERT_NO_FATAL_FAILURE(Leave(way.way, way.signalNumber));
            EXPECT_EQ(exits, std::vector<int>{0});
            const bool asked = running && way.way != WayOut::kSignal;
            EXPECT_EQ(boxes.Texts(), asked ? std::vector<QString>{kAbortAndClose} : std::vector<QString>{});
            EXPECT_FALSE(Running());
            // The program's event loop has ended: its window goes.
            screen.reset();

            if (state.state == State::kTestRunning) ExpectTheRunLoggedToItsEnd();
            EXPECT_EQ(StoredFirstName(), state.state == State::kUserDataTyped ? kTypedName.toStdString() : "");
            EXPECT_FALSE(std::filesystem::exists(SelfTestScript()));
        }
    }
}

// A signal while the main window is still being built, its start-up scan's
// dialog running its loop, ends the program once the window is whole: exit
// code 0, the event loop never entered. Beside it, no signal: the program
// runs until its window is closed.
TEST_F(ProgramEndTest, ASignalDuringTheStartUpScanEndsTheProgramOnceItsWindowIsWhole) {
    screen.reset();
    for (const bool signalled : {false, true}) {
        SCOPED_TRACE(signalled ? "SIGTERM during the scan" : "no signal");
        int scansOnTheWorker = 0;
        LocalDevices devices = MachineDevices();
        devices.listFtdi = [&scansOnTheWorker, signalled, gui = QThread::currentThread(), list = devices.listFtdi] {
            if (QThread::currentThread() != gui) {
                ++scansOnTheWorker;
                if (signalled) kill(getpid(), SIGTERM);
            }
            return list();
        };
        testsupport::ScopedSeam<LocalDevices> seam(MachineDevices(), devices);
        TStartUp startUp(QStringLiteral("/opt/ordwin"));
        ASSERT_TRUE(startUp.Run());
        bool loopRan = false;
        const int code = RunMainScreen(startUp, [&loopRan] {
            loopRan = true;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* main = dynamic_cast<TMainScreen*>(window))
                    QTimer::singleShot(0, main, [main] { main->windowHandle()->close(); });
            return QApplication::exec();
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(loopRan, !signalled);
        EXPECT_GE(scansOnTheWorker, 1) << "the start-up scan runs on its dialog's worker";
    }
}

// A signal while the Close question of a running test is open, and two
// signals in a row during a run: the program ends once, with code 0, and
// the log file holds the abort and the verdict.
TEST_F(ProgramEndTest, ASignalWhileTheCloseQuestionIsOpenEndsOnceAndLogsTheRun) {
    screen.reset();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(RunToBreakpoint());
    ASSERT_TRUE(Running());
    bool ended = false;
    {
        PromptAnswerer boxes;
        boxes.Answer({{QMessageBox::Help, [this, &ended] {
                           ASSERT_EQ(kill(getpid(), SIGTERM), 0);
                           ended = PumpUntil([this] { return !exits.empty(); }, kSessionMs);
                       }}});
        QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("BottomBar"))
                              ->findChild<QPushButton*>(QStringLiteral("CloseButton")),
                          Qt::LeftButton);
        PumpUntil([this] { return !exits.empty(); }, 5000);
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{kAbortAndClose});
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_FALSE(Running());
    screen.reset();
    ExpectTheRunLoggedToItsEnd();
}

TEST_F(ProgramEndTest, TwoSignalsInARowDuringARunEndOnceAndLogTheRun) {
    screen.reset();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(RunToBreakpoint());
    ASSERT_TRUE(Running());
    PromptAnswerer boxes;
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    ASSERT_EQ(kill(getpid(), SIGINT), 0);
    ASSERT_TRUE(PumpUntil([this] { return !exits.empty(); }, kSessionMs));
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_FALSE(Running());
    screen.reset();
    ExpectTheRunLoggedToItsEnd();
}

// An edit open when the program ends is stored, whichever way it ends: the
// PCB grid's name cell, the suite tree's rename and its description, each
// typed into with the focus still in its editor. Beside each, Escape in the
// editor first: nothing is stored.
TEST_F(ProgramEndTest, EveryWayOutStoresTheEditStillOpenInAGridOrTree) {
    using WayOut = ProgramEndTest::WayOut;
    enum class Editor { kPcbName, kScriptName, kScriptDescription };
    const struct {
        const char* label;
        Editor editor;
        const char* read;
    } editors[] = {
        {"PCB name cell", Editor::kPcbName, "SELECT name FROM uut WHERE id = 1"},
        {"script rename in the tree", Editor::kScriptName, "SELECT name FROM script WHERE id = %1"},
        {"script description in the tree", Editor::kScriptDescription, "SELECT description FROM script WHERE id = %1"},
    };
    screen.reset();
    int typedCount = 0;
    for (const auto& editor : editors) {
        for (const bool escaped : {false, true}) {
            for (const WayOutRow& way : kWaysOut) {
                // The control: Escape ends the edit unstored, left by one way.
                if (escaped && way.way != WayOut::kCloseMessage) continue;
                SCOPED_TRACE(std::string(editor.label) + ", " + way.label + (escaped ? ", Escape first" : ""));
                const QString typed = QStringLiteral(" %1").arg(++typedCount);
                ASSERT_NO_FATAL_FAILURE(StartProgram());
                QWidget* view = nullptr;
                int scriptId = 0;
                if (editor.editor == Editor::kPcbName) {
                    ClickTile(TMainScreen::kTagChooser);
                    QTableView* grid = chooser->UutGrid();
                    view = grid;
                    const QModelIndex cell =
                        chooser->UutModel().index(chooser->UutModel().RowOfUut(1), TUutDataSource::kItemName);
                    ClickAt(grid->viewport(), grid->visualRect(cell).center());
                    QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kEdit), Qt::LeftButton);
                    ASSERT_TRUE(chooser->tvUutEditing());
                } else {
                    ASSERT_NO_FATAL_FAILURE(ConnectDemoBoard());
                    ClickTile(TMainScreen::kTagEditor);
                    QTreeWidget* tree = frame->TestSuite()->Tree();
                    view = tree;
                    QTreeWidgetItem* entry = frame->TestSuite()->ScriptsRoot()->child(0);
                    scriptId = TfrTestSuite::DataWord(entry);
                    const int column = editor.editor == Editor::kScriptName ? 1 : 2;
                    // The description is scrolled into sight first.
                    tree->horizontalScrollBar()->setValue(column == 1 ? 0 : tree->horizontalScrollBar()->maximum());
                    ClickAt(tree->viewport(),
                            QPoint(tree->columnViewportPosition(column) + 8, tree->visualItemRect(entry).center().y()));
                }
                const std::string read = editor.editor == Editor::kPcbName
                                             ? std::string(editor.read)
                                             : QString::fromUtf8(editor.read).arg(scriptId).toStdString();
                screen->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
                QTest::keyClick(view, Qt::Key_F2);
                auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                ASSERT_NE(line, nullptr);
                const QString before = line->text();
                ASSERT_EQ(Stored(read), before.toStdString());
                QTest::keyClick(line, Qt::Key_End);
                QTest::keyClicks(line, typed);
                if (escaped) QTest::keyClick(line, Qt::Key_Escape);
                // A person there answers the rename's question; a signal asks nobody.
                PromptAnswerer boxes;
                boxes.Answer({{QMessageBox::Yes}});
                ASSERT_NO_FATAL_FAILURE(Leave(way.way, way.signalNumber));
                const std::string expected = (escaped ? before : before + typed).toStdString();
                if (way.way == WayOut::kSessionEnd) {
                    // Stored while the program still runs; the desktop's signal ends it.
                    EXPECT_EQ(Stored(read), expected);
                    EXPECT_TRUE(exits.empty());
                    ASSERT_NO_FATAL_FAILURE(Leave(WayOut::kSignal, way.signalNumber));
                }
                EXPECT_EQ(exits, std::vector<int>{0});
                if (way.way == WayOut::kSignal || way.way == WayOut::kSessionEnd) {
                    EXPECT_EQ(boxes.Texts(), std::vector<QString>{});
                }
                screen.reset();
                EXPECT_EQ(Stored(read), expected);
                // The PCB keeps its name for the next case's connection.
                if (editor.editor == Editor::kPcbName) {
                    ASSERT_EQ(Stored("UPDATE uut SET name = 'DemoBoard' WHERE id = 1"), "updated");
                }
            }
        }
    }
}

}  // namespace
