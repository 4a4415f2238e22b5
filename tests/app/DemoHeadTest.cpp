// The demo's simulated test head T1 (serial number 5001 on its USB
// converter) through the real main window: Connect takes it even when
// another station announces a T1 on the network, the PCB manager names the
// head it took, the Tools screen's self-test passes on it, and every way
// out of the firmware update leaves it free for the demo PCB.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <functional>
#include <memory>

#include "DemoProgramTest.h"
#include "PromptAnswerer.h"
#include "PumpEvents.h"
#include "QStringPrinter.h"
#include "Qtx50Model.h"
#include "Qtx60Model.h"
#include "RecordingPromptService.h"
#include "ScopedEnvironment.h"
#include "ScopedSeam.h"
#include "ShownHint.h"
#include "SimBoard.h"
#include "TestDatabase.h"
#include "calvex/Calvex.h"
#include "controllers/QtxDiscoveryFrame.h"
#include "pcbs/ChooserFrame.h"
#include "pcbs/database/UutDataSource.h"
#include "sessions/IoFramePanel.h"
#include "sessions/LogWindow.h"
#include "sessions/RunAndDebugFrame.h"
#include "sessions/model/CalvexBinding.h"
#include "shell/Main.h"
#include "shell/StartUp.h"
#include "shell/TerminationSignals.h"
#include "station/Station.h"
#include "tools/ToolsFrame.h"
#include "widgets/TileButton.h"

namespace {

constexpr int kSessionMs = 60000;
constexpr int kT1 = 8;

class DemoHeadTest : public DemoProgramTest {
protected:
    void SetUp() override {
        DemoProgramTest::SetUp();
        if (HasFatalFailure()) return;
        tools = dynamic_cast<TfrTools*>(screen->Tools());
        ASSERT_NE(tools, nullptr);
    }

    QString LogText() const {
        screen->RunAndDebugFrame()->LogWindow()->Flush();
        return screen->RunAndDebugFrame()->Log().Lines().join(QLatin1Char('\n'));
    }

    // Connect on the demo PCB's row, as a person clicks it.
    void ConnectDemoPcb() {
        chooser->UutGrid()->setCurrentIndex(
            chooser->UutModel().index(chooser->UutModel().RowOfUut(1), TUutDataSource::kItemName));
        QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kConnect), Qt::LeftButton);
    }

    TfrTools* tools = nullptr;
};

// Another station's T1, announced from an address that sorts before the
// local converter's, is not taken: the head on this machine is.
TEST_F(DemoHeadTest, ConnectTakesTheLocalHeadBeforeAnAnnouncedOne) {
    screen->ActivateTile(TMainScreen::kTagChooser);
    Announcement elsewhere;
    elsewhere.typeCode = kT1;
    elsewhere.name = u"Station 21";
    chooser->Discovery()->Boards().Announce(u"127.0.0.21", elsewhere);
    chooser->NavigatorTool(TfrChooser::kRefresh)->click();
    ASSERT_EQ(chooser->Discovery()->Grid()->rowCount(), 2);
    chooser->UutGrid()->setCurrentIndex(
        chooser->UutModel().index(chooser->UutModel().RowOfUut(1), TUutDataSource::kItemName));
    QToolButton* connect = chooser->NavigatorTool(TfrChooser::kConnect);
    ASSERT_TRUE(connect->isEnabled());
    connect->click();
    ASSERT_EQ(chooser->ActivePcbName(), "DemoBoard");
    ASSERT_NE(screen->Station().Engine(), nullptr);
    EXPECT_EQ(chooser->HeadsGivenLabel()->text().contains(QStringLiteral("Test Head T1: 5001 (USB)")), true)
        << chooser->HeadsGivenLabel()->text().toStdString();

    // The head answers; when the wait ends nothing is reported against it.
    ASSERT_TRUE(PumpUntil([this] { return screen->Station().Engine()->HeadConnected(1); }, 20000));
    chooser->AnswerWaitExpired();
    EXPECT_FALSE(chooser->HeadsGivenLabel()->text().contains(QStringLiteral("does not answer")));
}

// Update Firmware takes the head only after Yes, and No, the panel's Close
// and Back each give it back: Connect of the demo PCB then finds its head.
TEST_F(DemoHeadTest, EveryWayOutOfTheFirmwareUpdateGivesTheHeadBack) {
    using Button = QMessageBox::StandardButton;
    const auto close = [this] { QTest::mouseClick(tools->CloseButton(), Qt::LeftButton); };
    const auto back = [this] { ClickTile(TMainScreen::kTagChooser); };
    const struct {
        const char* way;
        std::deque<MessageBoxAnswerer::Reply> replies;  // to "enter the update?" and "select one by hand?"
        std::function<void()> leave;                    // with the panel shown
    } cases[] = {
        {"No to entering the update", {Button::No}, {}},
        {"No to choosing a file by hand", {Button::Yes, Button::No}, {}},
        {"Close on the panel", {Button::Yes, Button::Yes}, close},
        {"Back from the Tools page", {Button::Yes, Button::Yes}, back},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        ClickTile(TMainScreen::kTagTools);
        QTest::mouseClick(tools->findChild<QToolButton*>(QStringLiteral("RefreshButton")), Qt::LeftButton);
        tools->HeadNode(kT1)->setCheckState(0, Qt::Checked);
        ASSERT_TRUE(tools->FirmwareButton()->isEnabled());
        PromptAnswerer boxes(c.replies);
        QTest::mouseClick(tools->FirmwareButton(), Qt::LeftButton);
        // The head's values arrive once the engine reports it.
        ASSERT_TRUE(PumpUntil([&] { return boxes.Texts().size() == c.replies.size(); }, 20000));
        if (c.leave) {
            ASSERT_TRUE(PumpUntil([&] { return tools->FirmwarePanel()->isVisible(); }));
            c.leave();
        }
        EXPECT_EQ(screen->Station().TakenHead(), 0);

        ClickTile(TMainScreen::kTagChooser);
        ConnectDemoPcb();
        ASSERT_EQ(chooser->ActivePcbName(), "DemoBoard");
        EXPECT_TRUE(chooser->HeadsGivenLabel()->text().contains(QStringLiteral("Test Head T1: 5001 (USB)")))
            << chooser->HeadsGivenLabel()->text().toStdString();
        QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kConnect), Qt::LeftButton);  // ■ for the next way
        ASSERT_TRUE(chooser->ActivePcbName().isEmpty());
        EXPECT_EQ(boxes.MostOpenAtOnce(), 1);
    }
}

// README: Tools, Refresh, tick Test Head T1, SelfTest, OK at the docking
// question; on the test screen Run runs the head's self-test, which passes.
TEST_F(DemoHeadTest, TheSelfTestPassesOnTheDemoHead) {
    screen->ActivateTile(TMainScreen::kTagTools);
    tools->findChild<QToolButton*>(QStringLiteral("RefreshButton"))->click();
    tools->HeadNode(kT1)->setCheckState(0, Qt::Checked);
    ASSERT_TRUE(tools->SelftestButton()->isEnabled());
    prompts.answers = {PromptService::Answer::Ok};
    tools->SelftestButton()->click();
    // The test screen shows the self-test. SelfTest starts it when the head
    // already answers; otherwise Run is offered once it does.
    if (!frame->Execution().Running()) {
        ASSERT_TRUE(PumpUntil([this] { return frame->acRun->isEnabled(); }, 20000))
            << frame->CanRunReason().toStdString();
        frame->acRun->trigger();
    }
    ASSERT_TRUE(PumpUntil([this] { return tools->SelfTestVerdict() != -1; }, kSessionMs)) << LogText().toStdString();
    EXPECT_EQ(tools->SelfTestVerdict(), VelPassed) << LogText().toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("Self-test of test head T1"))) << LogText().toStdString();

    // The demo PCB connected again opens Edit & Debug, whatever the
    // self-test did to the tile. Its fixture's I/O tree is in the panel
    // there, so "Show I/O control" is off and says why.
    ClickTile(TMainScreen::kTagChooser);
    chooser->UutGrid()->setCurrentIndex(
        chooser->UutModel().index(chooser->UutModel().RowOfUut(1), TUutDataSource::kItemName));
    QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kConnect), Qt::LeftButton);
    ASSERT_EQ(chooser->ActivePcbName(), "DemoBoard");
    ClickTile(TMainScreen::kTagEditor);
    ASSERT_EQ(screen->ShownPage(), TMainScreen::kTagEditor);
    ASSERT_TRUE(frame->IoFramePanel()->HoldsControls());
    EXPECT_FALSE(frame->IoControlButton()->isEnabled());
    EXPECT_EQ(HintShownOver(frame->IoControlButton()),
              QStringLiteral("The tester's I/O is shown in this panel; it has no window of its own."));
}

}  // namespace

namespace {

// Controller boards beside the demo's head, each on a converter that the
// settings name with the model the board says it is, and a PCB requiring
// each by the code the program lists that model under.
struct ListedBoard {
    const char* pcb;
    int listedCode;
    const char* serial;
    const char* model;  // as the settings name it, and as the I/O window is titled
    bool checksum;      // the board's packets end in a checksum of their own
    std::function<std::unique_ptr<qtxsim::SimModel>()> make;
};

const ListedBoard kListedBoards[] = {
    {"Qtx50Board", 3, "6001", "QTX50", false, [] { return std::make_unique<qtxsim::Qtx50Model>(); }},
    {"Qtx60Board", 4, "6002", "QTX60", true,
     [] {
         auto model = std::make_unique<qtxsim::Qtx60Model>();
         model->SetBoardState({.serial = 6002});
         model->ReportBoardInfo();  // the board names its own type
         return model;
     }},
};

class DemoListedBoardsTest : public DemoHeadTest {
protected:
    void BeforeStart() override {
        std::ofstream ini(installation.Path() / "config/Marnox/Ordwin.ini", std::ios::app);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((installation.Path() / "data/Data/Ordwin").c_str(), &db), SQLITE_OK);
        for (const ListedBoard& listed : kListedBoards) {
            boards.push_back(std::make_unique<qtxsim::SimBoard>(listed.make(), listed.checksum));
            ini << "VEL" << listed.serial << "=" << boards.back()->OpenPty() << ";" << listed.model << "\n";
            const std::string name = listed.pcb;
            const std::string sql = "INSERT INTO uut VALUES (null, '" + name +
                                    "', 1, '');"
                                    "INSERT INTO testsuite VALUES (null, '', '', '" +
                                    name + "', last_insert_rowid());" + "INSERT INTO qtx VALUES (null, " +
                                    std::to_string(listed.listedCode) + ", (SELECT id FROM uut WHERE name = '" + name +
                                    "'));";
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            std::filesystem::create_directories(installation.Path() / "data/PCBs" / name);
        }
        sqlite3_close(db);
    }

    int RowNamed(const QString& pcb) const {
        for (int row = 0; row < chooser->UutModel().rowCount(); ++row)
            if (chooser->UutModel().index(row, TUutDataSource::kItemName).data().toString() == pcb) return row;
        return -1;
    }

    static QWidget* ShownWindowTitled(const QString& title) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == title) return w;
        return nullptr;
    }

    std::vector<std::unique_ptr<qtxsim::SimBoard>> boards;
};

// A PCB opens each listed board with the board's own driver: the board
// answers, the engine names the model, and the I/O window carries its name.
TEST_F(DemoListedBoardsTest, APcbDrivesEachBoardAsTheModelItIsListedAs) {
    for (const ListedBoard& listed : kListedBoards) {
        SCOPED_TRACE(listed.model);
        ClickTile(TMainScreen::kTagChooser);
        QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kRefresh), Qt::LeftButton);
        const int row = RowNamed(QLatin1String(listed.pcb));
        ASSERT_NE(row, -1);
        chooser->UutGrid()->setCurrentIndex(chooser->UutModel().index(row, TUutDataSource::kItemName));
        QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kConnect), Qt::LeftButton);
        ASSERT_EQ(chooser->ActivePcbName(), QLatin1String(listed.pcb));
        const QString given =
            QStringLiteral("%1: %2 (USB)").arg(QLatin1String(listed.model), QLatin1String(listed.serial));
        EXPECT_TRUE(chooser->HeadsGivenLabel()->text().contains(given))
            << chooser->HeadsGivenLabel()->text().toStdString();

        IEngineBinding* engine = screen->Station().Engine();
        ASSERT_NE(engine, nullptr);
        EXPECT_TRUE(PumpUntil([&] { return engine->Connected(); }, 20000)) << "the board answers";
        char16_t name[32] = {};
        EXPECT_TRUE(PumpUntil(
            [&] {
                velGetQtxBoardName(engine->Engine(), name, 32);
                return QString::fromStdU16String(name) == QLatin1String(listed.model);
            },
            20000))
            << QString::fromStdU16String(name).toStdString();

        ClickTile(TMainScreen::kTagEditor);
        ASSERT_TRUE(frame->IoControlButton()->isEnabled());
        QTest::mouseClick(frame->IoControlButton(), Qt::LeftButton);
        EXPECT_TRUE(PumpUntil([&] { return ShownWindowTitled(QLatin1String(listed.model)) != nullptr; }));

        ClickTile(TMainScreen::kTagChooser);
        QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kConnect), Qt::LeftButton);  // ■
        ASSERT_TRUE(chooser->ActivePcbName().isEmpty());
    }
}

// A board window's refusal box runs its loop when the program is ended, by
// the desktop's SIGTERM (the other signals take the same route) or by the
// window system's close message to the main window (the box holds only its board
// window): the box is closed first, the program ends with 0, and the
// engine, the window's owner, goes after the box's loop has returned.
// Beside each, the box answered before the program is ended.
TEST_F(DemoListedBoardsTest, AProgramEndedWhileABoardWindowsBoxIsOpenEndsTheBoxFirst) {
    enum class Route { kSignal, kCloseMessage };
    const struct {
        const char* label;
        Route route;
        int signalNumber;
    } routes[] = {
        {"SIGTERM", Route::kSignal, SIGTERM},
        {"the window system's close message", Route::kCloseMessage, 0},
    };
    const struct {
        const char* pcb;
        const char* model;
        const char* edit;
        const char* set;
    } boxes[] = {
        {"Qtx60Board", "QTX60", "SetVoltageSupply1", "SetSupply1Button"},
        {"Qtx50Board", "QTX50", "VoltageSupply1", "SetSupply1"},
    };
    const QString refusal = QStringLiteral("\"abc\" is not a number of volts. Nothing was sent.");
    for (const auto& route : routes) {
        for (const auto& box : boxes) {
            for (const bool underTheBox : {true, false}) {
                SCOPED_TRACE(std::string(route.label) + ", " + box.model + (underTheBox ? ", box open" : ", answered"));
                screen.reset();
                TStartUp startUp(QStringLiteral("/opt/ordwin"));
                ASSERT_TRUE(startUp.Run());
                screen = std::make_unique<TMainScreen>(startUp);
                screen->EndOnTerminationSignals(std::make_unique<TTerminationSignals>());
                std::vector<int> exits;
                screen->SetExitHandler([&exits](int code) { exits.push_back(code); });
                screen->resize(1280, 800);
                screen->show();
                chooser = dynamic_cast<TfrChooser*>(screen->Chooser());
                frame = screen->RunAndDebugFrame();

                ClickTile(TMainScreen::kTagChooser);
                QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kRefresh), Qt::LeftButton);
                const int row = RowNamed(QLatin1String(box.pcb));
                ASSERT_NE(row, -1);
                chooser->UutGrid()->setCurrentIndex(chooser->UutModel().index(row, TUutDataSource::kItemName));
                QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kConnect), Qt::LeftButton);
                ASSERT_EQ(chooser->ActivePcbName(), QLatin1String(box.pcb));
                ClickTile(TMainScreen::kTagEditor);
                ASSERT_TRUE(frame->IoControlButton()->isEnabled());
                QTest::mouseClick(frame->IoControlButton(), Qt::LeftButton);
                ASSERT_TRUE(PumpUntil([&] { return ShownWindowTitled(QLatin1String(box.model)) != nullptr; }));
                QPointer<QWidget> window = ShownWindowTitled(QLatin1String(box.model));
                window->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(window));
                auto* edit = window->findChild<QLineEdit*>(QLatin1String(box.edit));
                auto* set = window->findChild<QAbstractButton*>(QLatin1String(box.set));
                ASSERT_NE(edit, nullptr);
                ASSERT_NE(set, nullptr);
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, QStringLiteral("abc"));

                const auto end = [&] {
                    if (route.route == Route::kSignal) {
                        ASSERT_EQ(kill(getpid(), route.signalNumber), 0);
                        ASSERT_TRUE(PumpUntil([&] { return !exits.empty(); }, 20000));
                    } else {
                        screen->windowHandle()->close();
                    }
                };
                PromptAnswerer boxes;
                bool endedUnderTheBox = false;
                if (underTheBox)
                    boxes.Answer({{QMessageBox::Ok, [&] {
                                       end();
                                       endedUnderTheBox = !exits.empty();
                                   }}});
                else
                    boxes.Answer({{QMessageBox::Ok}});
                QTest::mouseClick(set, Qt::LeftButton);
                EXPECT_EQ(boxes.Texts(), std::vector<QString>{refusal});
                EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no box is left open";
                EXPECT_EQ(endedUnderTheBox, underTheBox);
                EXPECT_TRUE(window) << "the window stays while the program's loop runs";
                if (!underTheBox) {
                    ASSERT_NO_FATAL_FAILURE(end());
                }
                EXPECT_EQ(exits, std::vector<int>{0});
                // The event loop has ended: the window goes with the engine.
                screen.reset();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_TRUE(window.isNull());
            }
        }
    }
}

}  // namespace
