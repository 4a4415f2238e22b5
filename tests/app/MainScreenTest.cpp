#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "Announcements.h"
#include "Encipher.h"
#include "FakeDesktopOpener.h"
#include "ProgramFixture.h"
#include "PromptAnswerer.h"
#include "PumpEvents.h"
#include "QStringPrinter.h"
#include "RenderedColour.h"
#include "Screenshot.h"
#include "SessionFakes.h"
#include "ShownHint.h"
#include "StationFakes.h"
#include "base/DesktopOpener.h"
#include "base/NameRefusal.h"
#include "calvex/Calvex.h"
#include "editor/ScriptEditorFrame.h"
#include "pcbs/ChooserFrame.h"
#include "pcbs/archive/PcbExport.h"
#include "pcbs/archive/PcbImport.h"
#include "pcbs/database/ScriptTreeData.h"
#include "pcbs/database/UutDataSource.h"
#include "platform/ZipFile.h"
#include "sessions/LogWindow.h"
#include "sessions/RunAndDebugFrame.h"
#include "sessions/SessionScreen.h"
#include "sessions/TestSuiteFrame.h"
#include "sessions/model/CalvexBinding.h"
#include "sessions/model/LogFile.h"
#include "sessions/model/TestExecution.h"
#include "shell/Main.h"
#include "shell/StartUp.h"
#include "station/RefusalMessage.h"
#include "station/StationListener.h"
#include "tools/ToolsFrame.h"
#include "widgets/ClickLabel.h"
#include "widgets/TileButton.h"

namespace {

using Answer = PromptService::Answer;

// Stands in for the session screen's answers to the closing questions.
struct SessionAnswers : ISessionScreen {
    bool TestRunning() const override { return running; }
    bool IsScriptModified() const override { return modified; }
    void ShowForTest() override {}
    void ShowForEditDebug() override {}
    void ShowLogFile() override {}
    bool running = false;
    bool modified = false;
};

class MainScreenTest : public ::testing::Test {
protected:
    MainScreenTest() {
        dataDir = program.MakeDataDir("data");
        program.SetDataDir("Probe", dataDir, false);
        TStartUp startUp(QStringLiteral("/opt/Probe.exe"));
        EXPECT_TRUE(startUp.Run());
        screen = std::make_unique<TMainScreen>(startUp);
        // Ending the real event loop here would make every later loop of
        // this process return at once.
        screen->SetExitHandler([this](int code) { exitCodes.push_back(code); });
    }

    // The program's Close (the Tools screen's panel has a Close of its own).
    QPushButton* BottomBarClose() const {
        return screen->findChild<QWidget*>(QStringLiteral("BottomBar"))
            ->findChild<QPushButton*>(QStringLiteral("CloseButton"));
    }

    // A PCB row whose script folder bears its name.
    int AddPcbRow(const std::string& name) const {
        TUutDataSource uuts(screen->Database());
        const int id = uuts.AppendRecord();
        uuts.SetValue(id, TUutDataSource::kItemName, name);
        uuts.SetValue(id, TUutDataSource::kItemDirectory, name);
        return id;
    }

    bool ShownOn(QWidget* frame, int tag) const {
        return frame->parentWidget() && frame->parentWidget()->objectName() == QStringLiteral("page%1").arg(tag);
    }

    ProgramFixture program;
    std::filesystem::path dataDir;
    std::unique_ptr<TMainScreen> screen;
    std::vector<int> exitCodes;
};

TEST_F(MainScreenTest, CaptionTilesAndScreens) {
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("Probe " ORDWIN_VERSION));
    EXPECT_TRUE(screen->FixtureMode());
    EXPECT_NE(screen->Database(), nullptr);
    const std::tuple<int, const char*, const char*> tiles[] = {
        {100, "PCB Manager", "Add/modify PCBs"},
        {101, "Test", "Testing environment"},
        {102, "Edit & Debug", "Script Editing & Debugging"},
        {103, "Tools", "Self-test & Firmware update"},
        {300, "User data", ""},
    };
    for (const auto& [tag, caption, subtitle] : tiles) {
        auto* tile = screen->findChild<TTileButton*>(QStringLiteral("tile%1").arg(tag));
        ASSERT_NE(tile, nullptr) << tag;
        EXPECT_EQ(tile->Caption(), QString::fromUtf8(caption));
        EXPECT_EQ(tile->Subtitle(), QString::fromUtf8(subtitle));
    }
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("SettingsGroup"))->isHidden());
    for (QWidget* frame : {screen->Chooser(), screen->RunAndDebug(), screen->Tools(), screen->UserData()})
        ASSERT_NE(frame, nullptr);
    EXPECT_EQ(screen->TileIndents(), QMargins(64, 40, 64, 40));
}

TEST_F(MainScreenTest, DetailPagesCountAndIndentsFollowThem) {
    screen->ActivateTile(TMainScreen::kTagTools);
    screen->ActivateTile(TMainScreen::kTagChooser);
    EXPECT_EQ(screen->OpenDetailPages(), 2);
    EXPECT_EQ(screen->ShownPage(), 100);
    EXPECT_TRUE(ShownOn(screen->Chooser(), 100));
    EXPECT_EQ(screen->TileIndents(), QMargins(0, 0, 0, 0));

    screen->ActivateTile(104);
    screen->ActivateTile(301);
    screen->ActivateTile(200);
    EXPECT_EQ(screen->OpenDetailPages(), 2) << "tags without a detail page do nothing";

    screen->DeactivateDetail();
    EXPECT_EQ(screen->ShownPage(), 103);
    EXPECT_EQ(screen->TileIndents(), QMargins(0, 0, 0, 0));
    screen->DeactivateDetail();
    EXPECT_EQ(screen->OpenDetailPages(), 0);
    EXPECT_EQ(screen->TileIndents(), QMargins(64, 40, 64, 40));
}

TEST_F(MainScreenTest, EachTilePlacesItsScreen) {
    // The run-and-debug screen shows the editor on the Edit & Debug page only.
    auto* editor = screen->RunAndDebugFrame()->findChild<TfrScriptEditor*>();
    ASSERT_NE(editor, nullptr);
    const auto editorShown = [&] { return editor->isVisibleTo(screen->RunAndDebugFrame()); };
    struct Case {
        int tag;
        QWidget* shown;
        bool logLink;
    };
    const Case cases[] = {
        {100, screen->Chooser(), false}, {101, screen->RunAndDebug(), true}, {102, screen->RunAndDebug(), true},
        {103, screen->Tools(), false},   {300, screen->UserData(), false},
    };
    std::vector<bool> editorOnPage;
    for (const Case& c : cases) {
        screen->ActivateTile(c.tag);
        EXPECT_TRUE(ShownOn(c.shown, c.tag)) << c.tag;
        EXPECT_EQ(screen->LogFileLinkShown(), c.logLink) << c.tag;
        if (c.shown == screen->RunAndDebug()) editorOnPage.push_back(editorShown());
        screen->DeactivateDetail();
    }
    EXPECT_EQ(editorOnPage, (std::vector<bool>{false, true}));

    // The run-and-debug screen comes back to the test page below the editor.
    screen->ActivateTile(101);
    screen->ActivateTile(102);
    screen->DeactivateDetail();
    EXPECT_TRUE(ShownOn(screen->RunAndDebug(), 101));
    EXPECT_FALSE(editorShown());
}

TEST_F(MainScreenTest, SupportLabelOpensUserData) {
    screen->Label1Click();
    EXPECT_EQ(screen->ShownPage(), 300);
}

TEST_F(MainScreenTest, PcbManagerDeactivatesTheSelfTestPcbOnce) {
    struct Recording : IStationListener {
        void ActivePcbChanged(const TActivePcb& pcb) override { activePcbs.push_back(pcb.name); }
        void Deactivated() override { ++deactivations; }
        int deactivations = 0;
        std::vector<QString> activePcbs;
    } heard;
    screen->Station().AddListener(&heard);
    screen->SetActivePcb(QStringLiteral("SelfTest"), QStringLiteral("/x"), true);
    EXPECT_TRUE(screen->SelfTestPcbActive());
    screen->ActivateTile(100);
    screen->DeactivateDetail();
    screen->ActivateTile(100);
    EXPECT_EQ(heard.deactivations, 1);
    EXPECT_FALSE(screen->SelfTestPcbActive());
    EXPECT_EQ(heard.activePcbs, std::vector<QString>{QStringLiteral("SelfTest")});
    screen->Station().RemoveListener(&heard);
}

TEST_F(MainScreenTest, LeavingToolsHidesTheFirmwareUpdatePanel) {
    QWidget* panel = screen->ToolsFrame()->FirmwarePanel();
    screen->ActivateTile(103);
    panel->show();
    screen->DeactivateDetail();
    EXPECT_TRUE(panel->isHidden());

    // Leaving another page leaves the Tools screen's panel alone.
    panel->show();
    screen->ActivateTile(100);
    screen->DeactivateDetail();
    EXPECT_FALSE(panel->isHidden());
}

TEST_F(MainScreenTest, EditorTileCanBeDisabled) {
    auto* tile = screen->findChild<TTileButton*>(QStringLiteral("tile102"));
    screen->SetEditorEnabled(false);
    EXPECT_FALSE(tile->isEnabled());
    screen->SetEditorEnabled(true);
    EXPECT_TRUE(tile->isEnabled());
}

struct CloseCase {
    const char* label;
    bool testRunning;
    bool unsavedScript;
    std::vector<PromptService::Answer> answers;
    bool canClose;
    std::vector<QString> questions;
};

TEST_F(MainScreenTest, CanCloseAsksItsQuestions) {
    const QString abort = QStringLiteral("Abort the currently running test and close Probe?");
    const QString discard =
        QStringLiteral("There is an unsaved script in the editor.\nDiscard the changes and close Probe?");
    using A = PromptService::Answer;
    const CloseCase cases[] = {
        {"idle", false, false, {}, true, {}},
        {"test running, yes", true, false, {A::Yes}, true, {abort}},
        {"test running, no", true, false, {A::No}, false, {abort}},
        {"unsaved, no", false, true, {A::No}, false, {discard}},
        {"both, yes and yes", true, true, {A::Yes, A::Yes}, true, {abort, discard}},
        {"both, no stops asking", true, true, {A::No}, false, {abort}},
    };
    SessionAnswers session;
    screen->UseSessionScreen(session);
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.label);
        program.prompts.prompts.clear();
        program.prompts.answers.assign(c.answers.begin(), c.answers.end());
        session.running = c.testRunning;
        session.modified = c.unsavedScript;
        EXPECT_EQ(screen->CanClose(), c.canClose);
        std::vector<QString> asked;
        for (const auto& prompt : program.prompts.prompts) {
            asked.push_back(prompt.text);
            EXPECT_EQ(prompt.icon, PromptService::Icon::Question);
            EXPECT_EQ(prompt.buttons, PromptService::Buttons::YesNo);
            EXPECT_EQ(prompt.title, QString());
        }
        EXPECT_EQ(asked, c.questions);
    }
}

TEST_F(MainScreenTest, CloseButtonRemovesTheDecipheredSelfTestScript) {
    const auto script = dataDir / "PCBs" / "SelfTest" / "SelfTest.tdl";
    std::filesystem::create_directories(script.parent_path());
    std::ofstream(script) << "secret";
    SessionAnswers session;
    session.running = true;
    screen->UseSessionScreen(session);

    program.prompts.answers = {PromptService::Answer::No};
    screen->CloseButtonClick();
    EXPECT_FALSE(screen->Closing());
    EXPECT_TRUE(std::filesystem::exists(script));
    EXPECT_TRUE(exitCodes.empty());

    program.prompts.answers = {PromptService::Answer::Yes};
    screen->CloseButtonClick();
    EXPECT_TRUE(screen->Closing());
    EXPECT_FALSE(std::filesystem::exists(script));
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    screen->CloseButtonClick();  // a missing file is no error
}

TEST_F(MainScreenTest, EndingClosesTheEngineBeforeTheScreens) {
    std::vector<std::string> order;
    TMainScreen* window = screen.get();
    // The station's bindings go together: a device server stands for them.
    screen->Station().AttachUsbServer(std::make_unique<stationfakes::FakeServer>(
        [&order, window] { order.push_back(window->Chooser() ? "engine, screens alive" : "engine late"); }));
    QObject::connect(screen->Chooser(), &QObject::destroyed, [&] { order.push_back("screens"); });
    screen.reset();
    EXPECT_EQ(order, (std::vector<std::string>{"engine, screens alive", "screens"}));
}

TEST_F(MainScreenTest, DocumentationTilesOpenInstalledManualsAndNameTheMissingOnes) {
    const QDir docs(QCoreApplication::applicationDirPath() + QStringLiteral("/Doc"));
    const bool madeDocs = !docs.exists();
    if (madeDocs) QDir().mkpath(docs.path());
    const QString manual = docs.filePath(QStringLiteral("Jigbox Set Up Manual.pdf"));
    const bool madeManual = !QFile::exists(manual);
    if (madeManual) std::ofstream(manual.toStdString()) << "%PDF";
    const QString missing = QStringLiteral("Jigbox Hardware Reference Manual.pdf");
    ASSERT_FALSE(QFile::exists(docs.filePath(missing)));
    const bool otherInstalled = QFile::exists(docs.filePath(QStringLiteral("Test Language Description.pdf")));

    FakeDesktopOpener opener(program.Folder(), 0);
    program.prompts.prompts.clear();
    screen->TdlDocActivateDetail(202);
    screen->TdlDocActivateDetail(203);
    screen->TdlDocActivateDetail(200);
    screen->TdlDocActivateDetail(201);
    const size_t installed = otherInstalled ? 2 : 1;
    ASSERT_TRUE(PumpUntil([&] { return DesktopOpenersRunning() == 0; }));
    const std::vector<std::string> opened = opener.Opened();
    ASSERT_EQ(opened.size(), installed);
    EXPECT_NE(std::find(opened.begin(), opened.end(), manual.toStdString()), opened.end());
    // A manual that is not installed is named in a box; an unknown tile shows none.
    std::vector<QString> boxes;
    for (const auto& prompt : program.prompts.prompts) boxes.push_back(prompt.text);
    std::vector<QString> expected;
    if (!otherInstalled)
        expected.push_back(QStringLiteral("The manual 'Test Language Description.pdf' is not installed."));
    expected.push_back(QStringLiteral("The manual '%1' is not installed.").arg(missing));
    EXPECT_EQ(boxes, expected);

    if (madeManual) QFile::remove(manual);
    if (madeDocs) QDir().rmdir(docs.path());
}

bool InView(QWidget* window, QWidget* child) {
    return child->isVisibleTo(window) &&
           window->rect().contains(QRect(child->mapTo(window, QPoint(0, 0)), child->size()));
}

// A 1280 x 720 screen shows every tile and the Close button; a larger
// screen shows larger tiles.
TEST_F(MainScreenTest, FitsA1280By720ScreenAndScalesUp) {
    const QSize least = screen->minimumSizeHint();
    EXPECT_LE(least.width(), 1280);
    EXPECT_LE(least.height(), 720);
    screen->resize(1280, 720);
    screen->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(screen->size(), QSize(1280, 720));
    EXPECT_TRUE(InView(screen.get(), BottomBarClose()));
    const QList<TTileButton*> tiles = screen->findChildren<TTileButton*>();
    for (TTileButton* tile : tiles) {
        if (tile->isVisibleTo(screen.get())) {
            EXPECT_TRUE(InView(screen.get(), tile)) << tile->objectName().toStdString();
        }
    }
    auto* test = screen->findChild<TTileButton*>(QStringLiteral("tile101"));
    ASSERT_NE(test, nullptr);
    const QSize small = test->size();
    screen->resize(1920, 1080);
    QCoreApplication::processEvents();
    EXPECT_GT(test->width(), small.width());
    EXPECT_GT(test->height(), small.height());
    EXPECT_TRUE(InView(screen.get(), BottomBarClose()));
}

// The colour the log window shows, read from its rendering.
QColor RenderedLogColour(TfrRunAndDebug& frame) {
    QWidget* view = frame.LogWindow()->viewport();
    return view->grab().toImage().pixelColor(view->width() / 2, view->height() - 4);
}

// The window's style sheet must not hide the session's colour.
TEST_F(MainScreenTest, SessionEndColoursTheLogOnTheTestScreen) {
    screen->resize(1280, 800);
    screen->show();
    screen->SetActivePcb(QStringLiteral("Test Head T1"), QString::fromStdString(dataDir.string()), true);
    screen->ActivateTile(TMainScreen::kTagTest);
    TfrRunAndDebug* frame = screen->RunAndDebugFrame();
    FakeEngine engine;
    struct Unbind {
        TTestExecution& execution;
        ~Unbind() { execution.SetCalvex(nullptr); }
    } unbind{frame->Execution()};
    frame->Execution().SetCalvex(&engine);
    QWidget* run = frame->findChild<QToolBar*>(QStringLiteral("ToolBar1"))->widgetForAction(frame->acRun);
    QCoreApplication::processEvents();

    const std::pair<int, QColor> sessions[] = {{VelFailed, QColor(255, 0, 0)}, {VelPassed, QColor(0, 159, 42)}};
    for (const auto& [result, colour] : sessions) {
        QTest::mouseClick(run, Qt::LeftButton);
        EXPECT_EQ(RenderedLogColour(*frame), QColor(Qt::white));
        frame->Execution().OnSessionFinished(result, 1);
        EXPECT_EQ(RenderedLogColour(*frame), colour) << result;
        ASSERT_TRUE(frame->ScreenTimerActive());
        frame->ScreenTimerTimer();  // the timer's 2 s have passed
        EXPECT_EQ(RenderedLogColour(*frame), QColor(Qt::white));
    }
    EXPECT_EQ(engine.runs.size(), 2u);
}

// Whether the rendered widget shows `colour` anywhere.
bool ShowsColour(QWidget* widget, const QColor& colour) {
    const QImage image = widget->grab().toImage();
    return testsupport::ShowsColour(image, image.rect(), colour, 12);
}

// The toolbars show pictures, not the actions' code names; the captions are
// the hints, so a long Undo caption leaves Run and Abort in sight.
TEST_F(MainScreenTest, ToolbarsShowPicturesWithTheCaptionsAsHints) {
    screen->resize(1280, 800);
    screen->show();
    screen->SetActivePcb(QStringLiteral("Test Head T1"), QString::fromStdString(dataDir.string()), true);
    screen->ActivateTile(TMainScreen::kTagEditor);
    TfrRunAndDebug* frame = screen->RunAndDebugFrame();
    TfrScriptEditor* editor = frame->ScriptEditor();
    auto* runBar = frame->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    editor->acUndo->setText(QStringLiteral("Undo ") + QString(160, QLatin1Char('x')));
    QCoreApplication::processEvents();
    for (QAction* action : {editor->acRun, editor->acAbort})
        EXPECT_TRUE(InView(screen.get(), editor->ToolBar->widgetForAction(action)))
            << action->objectName().toStdString();

    FakeEngine engine;
    struct Unbind {
        TTestExecution& execution;
        ~Unbind() { execution.SetCalvex(nullptr); }
    } unbind{frame->Execution()};
    const QColor green(0, 159, 42), red(200, 30, 30), blue(30, 90, 180);
    struct Case {
        QToolBar* bar;
        QAction* action;
        bool bound;  // shown with an engine bound (Run enabled) or without (Info enabled)
        QColor colour;
        const char* hint;
    };
    const Case cases[] = {
        {runBar, frame->acInfo, false, blue, "Reasons why no test can be run:"},
        {runBar, frame->acRun, true, green, "Run"},
        {editor->ToolBar, editor->acDelete, false, red, "Delete (Bksp)"},
        {editor->ToolBar, editor->acToggleComment, false, QColor(0, 120, 60), "Toggle comment"},
    };
    for (const Case& c : cases) {
        frame->Execution().SetCalvex(c.bound ? &engine : nullptr);
        QWidget* button = c.bar->widgetForAction(c.action);
        const std::string name = c.action->objectName().toStdString();
        ASSERT_TRUE(button->isEnabled()) << name;
        EXPECT_TRUE(InView(screen.get(), button)) << name;
        EXPECT_TRUE(ShowsColour(button, c.colour)) << name;
        EXPECT_LE(button->width(), c.bar->iconSize().width() + 16) << name << ": no caption beside the picture";
        EXPECT_TRUE(button->toolTip().startsWith(QString::fromUtf8(c.hint))) << name;
    }
}

TEST_F(MainScreenTest, Screenshot) {
    // As the shipped program shows itself.
    screen.reset();
    program.SetDataDir("ordwin", dataDir, false);
    TStartUp startUp(QStringLiteral("/usr/bin/ordwin"));
    ASSERT_TRUE(startUp.Run());
    TMainScreen shipped(startUp);
    shipped.setFixedSize(1280, 800);
    SaveScreenshot(shipped, "main-window.png");
    EXPECT_EQ(shipped.grab().size(), QSize(1280, 800));
}

// End to end: a station announces test head T1 on loopback; the Tools
// screen's SelfTest deciphers the head's script, activates the head through
// the PCB manager, shows the one-script suite on the test page and hands
// the run to RunAndReport, whose session verdict comes back to the screen.
TEST_F(MainScreenTest, SelfTestOfAnAnnouncedHeadRunsOnTheTestScreen) {
    const std::string filler = "qwhrtkmzpvbnclxdjfgsyeua97384615";
    std::filesystem::create_directories(program.Folder() / "machine/Marnox");
    std::ofstream(program.Folder() / "machine/Marnox/Keys.ini")
        << "[Keys]\nCipherKeyFiller=" << filler << "\nSelfTestKey8=594\n";
    const std::filesystem::path folder = dataDir / "PCBs" / "SelfTest";
    std::filesystem::create_directories(folder);
    const std::string plain = "LOG \"T1 self test\";\r\n";
    std::ofstream(folder / "T1.tdlx") << encipher::EncipherText(plain, u"594", filler);

    auto* chooser = static_cast<TfrChooser*>(screen->Chooser());
    ASSERT_TRUE(SendFromLoopback(chooser->Discovery()->DiscoveryPort(), Datagram().Type(8).Name("Head 1").bytes));
    // The discovery's timer wakes the loop every second.
    ASSERT_TRUE(PumpUntil([&] { return chooser->Discovery()->Boards().Size() == 1; }));
    screen->ActivateDetail(TMainScreen::kTagTools);
    TfrTools* tools = screen->ToolsFrame();
    ASSERT_NE(tools, nullptr);
    tools->HeadNode(8)->setCheckState(0, Qt::Checked);
    tools->RefreshButtonClick();
    ASSERT_EQ(tools->SelectedHead(), 8);

    tools->SelftestButton()->click();
    std::ifstream script(folder / "SelfTest.tdl", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(script), {}), plain);
    EXPECT_EQ(std::filesystem::status(folder / "SelfTest.tdl").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "the plain script is its owner's alone";
    ASSERT_NE(screen->Station().Engine(), nullptr);
    EXPECT_EQ(chooser->ActivePcbId(), -1);
    EXPECT_TRUE(screen->SelfTestPcbActive());
    EXPECT_EQ(screen->ShownPage(), TMainScreen::kTagTest);
    TfrTestSuite* suite = screen->RunAndDebugFrame()->TestSuite();
    ASSERT_NE(suite->ScriptsRoot(), nullptr);
    ASSERT_EQ(suite->ScriptsRoot()->childCount(), 1);
    EXPECT_EQ(TfrTestSuite::Name(suite->ScriptsRoot()->child(0)), QStringLiteral("Selftest"));
    // RunAndReport took the screen's report: the session's verdict reaches it.
    EXPECT_EQ(tools->SelfTestVerdict(), -1);
    screen->RunAndDebugFrame()->Execution().OnSessionFinished(VelPassed, 1);
    EXPECT_EQ(tools->SelfTestVerdict(), TTestExecution::kPassed);
}

// The main window's own guards, driven through its visible controls: Close
// waits while a firmware download holds a head, the closing questions
// default to No, and a log file that no program opens is reported.
class MainScreenGuardTest : public MainScreenTest {
protected:
    MainScreenGuardTest() {
        screen->resize(1280, 720);
        screen->show();
    }

    void ClickTile(int tag) {
        auto* tile = screen->findChild<TTileButton*>(QStringLiteral("tile%1").arg(tag));
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(tile->isVisible()) << tag;
        QTest::mouseClick(tile, Qt::LeftButton);
        ASSERT_EQ(screen->ShownPage(), tag);
    }

    // The back arrow of the detail page on top.
    QToolButton* CurrentPageBack() const {
        return screen->findChild<QWidget*>(QStringLiteral("page%1").arg(screen->ShownPage()))
            ->findChild<QToolButton*>(QStringLiteral("BackButton"));
    }

    // A link of the bottom bar.
    TClickLabel* BarLabel(const QString& text) const {
        for (auto* label : screen->findChild<QWidget*>(QStringLiteral("BottomBar"))->findChildren<TClickLabel*>())
            if (label->text().contains(text)) return label;
        return nullptr;
    }
    TClickLabel* LogFileLabel() const { return BarLabel(QStringLiteral("Log file")); }

    // The ways a person closes the window: the Close button and the window
    // system's close message (title bar, Alt+F4).
    std::vector<std::pair<const char*, std::function<void()>>> CloseRoutes() {
        return {
            {"Close button", [this] { QTest::mouseClick(BottomBarClose(), Qt::LeftButton); }},
            {"window system", [this] { screen->windowHandle()->close(); }},
        };
    }

    // A fresh, shown window as a start of the program makes it: one that
    // closed stays closing.
    void ReopenShown(ISessionScreen* session = nullptr) {
        screen.reset();
        TStartUp startUp(QStringLiteral("/opt/Probe.exe"));
        ASSERT_TRUE(startUp.Run());
        screen = std::make_unique<TMainScreen>(startUp);
        screen->SetExitHandler([this](int code) { exitCodes.push_back(code); });
        if (session != nullptr) screen->UseSessionScreen(*session);
        screen->resize(1280, 720);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    }
};

TEST_F(MainScreenGuardTest, CloseWaitsWhileAFirmwareDownloadRuns) {
    {
        screen->Station().ReleaseHeadForDownload();
        BottomBarClose()->click();
        EXPECT_TRUE(exitCodes.empty());
        EXPECT_FALSE(screen->Closing());
        ASSERT_EQ(program.prompts.prompts.size(), 1u);
        EXPECT_EQ(program.prompts.prompts[0].text, QString::fromUtf8(AppStrings().Text(AppText::kDownloadRunning)));
        screen->Station().DownloadEnded();
    }
    BottomBarClose()->click();
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

// Return at either closing question keeps the program open.
TEST_F(MainScreenGuardTest, TheClosingQuestionsDefaultToNo) {
    SessionAnswers session;
    session.running = session.modified = true;
    screen->UseSessionScreen(session);
    program.prompts.answers = {Answer::Yes, Answer::Yes};
    BottomBarClose()->click();
    ASSERT_EQ(program.prompts.prompts.size(), 2u);
    for (const auto& prompt : program.prompts.prompts) EXPECT_EQ(prompt.defaultButton, Answer::No);
}

// Where no program opens the log file, the desktop's opener ends with an
// error; the click then says so in a box of its own.
TEST_F(MainScreenGuardTest, ALogFileThatNoProgramOpensIsReported) {
    FakeDesktopOpener opener(program.Folder(), 3);
    TfrRunAndDebug* frame = screen->RunAndDebugFrame();
    screen->SetActivePcb(QStringLiteral("Board"), QStringLiteral("Board"), false);
    const QString path = TLogFile::PathOf(frame->LogDirectory(), QStringLiteral("Board"));
    QDir().mkpath(QFileInfo(path).path());
    std::ofstream(path.toStdString()) << "[Info   ] x\r\n";
    ClickTile(TMainScreen::kTagTest);
    TClickLabel* label = LogFileLabel();
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->isVisible());
    PromptAnswerer boxes;
    boxes.Answer({{QMessageBox::Ok}});
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.Texts().empty(); }));
    EXPECT_EQ(opener.Opened(), std::vector<std::string>{path.toStdString()});
    EXPECT_EQ(boxes.Texts(),
              std::vector<QString>{QStringLiteral("Cannot open '%1'.\nNo program to open it is installed.").arg(path)});
}

// The bottom bar's links open the addresses of the settings; where nothing
// opens one, the click says so, without the address's login or query.
TEST_F(MainScreenGuardTest, WebLinksComeFromTheSettingsAndAFailureIsShown) {
    TClickLabel* footprints = BarLabel(QStringLiteral("Foot prints"));
    TClickLabel* logo = BarLabel(QStringLiteral("MARNOX"));
    ASSERT_TRUE(footprints && footprints->isVisible() && logo && logo->isVisible());
    const auto file = program.Folder() / "machine" / "Marnox" / "Probe.ini";
    {
        FakeDesktopOpener opener(program.Folder(), 0);
        QTest::mouseClick(footprints, Qt::LeftButton);  // no address configured
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "[Settings]\nFootprintUrl=https://example.com/footprints\n"
                               "HomePageUrl=https://user:secret@example.com/?key=secret\n";
        QTest::mouseClick(footprints, Qt::LeftButton);
        QTest::mouseClick(logo, Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return DesktopOpenersRunning() == 0; }));
        std::vector<std::string> opened = opener.Opened();
        std::sort(opened.begin(), opened.end());
        EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/footprints",
                                                    "https://user:secret@example.com/?key=secret"}));
        EXPECT_TRUE(program.prompts.prompts.empty());
    }
    const struct {
        TClickLabel* label;
        const char* shown;
    } links[] = {{footprints, "https://example.com/footprints"}, {logo, "https://example.com/"}};
    for (const auto& link : links) {
        FakeDesktopOpener opener(program.Folder(), 3);
        PromptAnswerer boxes;
        boxes.Answer({{QMessageBox::Ok}});
        QTest::mouseClick(link.label, Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return !boxes.Texts().empty(); })) << link.shown;
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Cannot open '%1'.\nNo program to open it is "
                                                                     "installed.")
                                                          .arg(QLatin1String(link.shown))});
    }
}

// The Edit & Debug tile is closed while the self-test's PCB is active and
// open again as soon as another PCB is, whatever came before.
TEST_F(MainScreenGuardTest, EditAndDebugFollowsTheActivePcb) {
    auto* tile = screen->findChild<TTileButton*>(QStringLiteral("tile102"));
    ASSERT_NE(tile, nullptr);
    const QString folder = QString::fromStdString((dataDir / "PCBs" / "SelfTest").string());
    emit screen->ToolsFrame()->selfTestRequested(QStringLiteral("Test Head T1"), folder);
    EXPECT_FALSE(tile->isEnabled());
    // Connect in the PCB manager, the selection unchanged.
    screen->Station().PcbActivated({QStringLiteral("DemoBoard"), QStringLiteral("DemoBoard"), false});
    QTest::mouseClick(CurrentPageBack(), Qt::LeftButton);
    ASSERT_EQ(screen->ShownPage(), 0);
    ASSERT_TRUE(tile->isEnabled());
    ClickTile(TMainScreen::kTagEditor);

    screen->Station().SetActivePcb({QStringLiteral("Test Head T1"), folder, true});
    EXPECT_FALSE(tile->isEnabled());
    screen->Station().Deactivate();
    EXPECT_TRUE(tile->isEnabled());
}

// Run with an unsaved script, then Close: after the abort question the
// discard question comes every time, also when the session ends while the
// abort question is open.
TEST_F(MainScreenGuardTest, TheUnsavedScriptIsAskedAboutAfterTheRunningTest) {
    TfrRunAndDebug* frame = screen->RunAndDebugFrame();
    FakeEngine engine;
    struct Unbind {
        TTestExecution& execution;
        ~Unbind() { execution.SetCalvex(nullptr); }
    } unbind{frame->Execution()};
    frame->Execution().SetCalvex(&engine);
    screen->SetActivePcb(QStringLiteral("Test Head T1"), QString::fromStdString(dataDir.string()), false);
    ClickTile(TMainScreen::kTagEditor);
    TfrScriptEditor* editor = frame->ScriptEditor();
    QTest::mouseClick(editor->ToolBar->widgetForAction(editor->acInsert), Qt::LeftButton);
    ASSERT_TRUE(frame->IsScriptModified());
    QTest::mouseClick(CurrentPageBack(), Qt::LeftButton);
    ClickTile(TMainScreen::kTagTest);

    const QString notSaved = QStringLiteral("The script in de editor is not saved.\nDo you want to continue anyway?");
    const QString abort = QStringLiteral("Abort the currently running test and close Probe?");
    const QString discard =
        QStringLiteral("There is an unsaved script in the editor.\nDiscard the changes and close Probe?");
    PromptAnswerer boxes;
    boxes.Answer({{QMessageBox::Yes}});
    QTest::mouseClick(frame->findChild<QToolBar*>(QStringLiteral("ToolBar1"))->widgetForAction(frame->acRun),
                      Qt::LeftButton);
    ASSERT_TRUE(frame->TestRunning());
    boxes.Answer({{QMessageBox::No}});
    QTest::mouseClick(BottomBarClose(), Qt::LeftButton);
    boxes.Answer({{QMessageBox::Yes}, {QMessageBox::No}});
    QTest::mouseClick(BottomBarClose(), Qt::LeftButton);
    ASSERT_TRUE(frame->TestRunning());
    boxes.Answer({{QMessageBox::Yes, [&] { frame->Execution().OnSessionFinished(VelPassed, 1); }}, {QMessageBox::No}});
    QTest::mouseClick(BottomBarClose(), Qt::LeftButton);
    ASSERT_FALSE(frame->TestRunning());
    EXPECT_TRUE(exitCodes.empty());
    EXPECT_TRUE(frame->IsScriptModified());
    boxes.Answer({{QMessageBox::Yes}});
    QTest::mouseClick(BottomBarClose(), Qt::LeftButton);
    EXPECT_EQ(boxes.Texts(), (std::vector<QString>{notSaved, abort, abort, discard, abort, discard, discard}));
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

// The close question asked during a run is about what is true when it is
// answered: once the run ends on its own while the box is open, the box
// goes and the close goes on as without a run (the unsaved script's
// question, or none). By the Close button and the window system's close
// message, beside a run that still runs when the box is answered.
TEST_F(MainScreenGuardTest, ARunThatEndsWhileTheCloseQuestionIsOpenLeavesThePlainClose) {
    const QString abort = QStringLiteral("Abort the currently running test and close Probe?");
    const QString discard =
        QStringLiteral("There is an unsaved script in the editor.\nDiscard the changes and close Probe?");
    struct Case {
        const char* label;
        bool unsaved;
        bool runEnds;  // the run ends while the close question is open
        std::deque<QMessageBox::StandardButton> answers;
        std::vector<QString> questions;
        bool closes;
    };
    using B = QMessageBox;
    const Case cases[] = {
        {"run ends, nothing unsaved", false, true, {B::No}, {abort}, true},
        {"run ends, unsaved, No", true, true, {B::No, B::No}, {abort, discard}, false},
        {"run ends, unsaved, Yes", true, true, {B::No, B::Yes}, {abort, discard}, true},
        {"run still runs, No", false, false, {B::No}, {abort}, false},
        {"run still runs, unsaved, No", true, false, {B::No}, {abort}, false},
    };
    for (const auto& [route, close] : CloseRoutes()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(route) + ": " + c.label);
            ASSERT_NO_FATAL_FAILURE(ReopenShown());
            exitCodes.clear();
            TfrRunAndDebug* frame = screen->RunAndDebugFrame();
            FakeEngine engine;
            struct Unbind {
                TTestExecution& execution;
                ~Unbind() { execution.SetCalvex(nullptr); }
            } unbind{frame->Execution()};
            frame->Execution().SetCalvex(&engine);
            screen->SetActivePcb(QStringLiteral("Test Head T1"), QString::fromStdString(dataDir.string()), false);
            PromptAnswerer boxes;
            if (c.unsaved) {
                ClickTile(TMainScreen::kTagEditor);
                TfrScriptEditor* editor = frame->ScriptEditor();
                QTest::mouseClick(editor->ToolBar->widgetForAction(editor->acInsert), Qt::LeftButton);
                ASSERT_TRUE(frame->IsScriptModified());
                QTest::mouseClick(CurrentPageBack(), Qt::LeftButton);
                boxes.Answer({{QMessageBox::Yes}});
            }
            ClickTile(TMainScreen::kTagTest);
            QTest::mouseClick(frame->findChild<QToolBar*>(QStringLiteral("ToolBar1"))->widgetForAction(frame->acRun),
                              Qt::LeftButton);
            ASSERT_TRUE(frame->TestRunning());
            boxes.Clear();
            std::deque<MessageBoxAnswerer::Reply> replies(c.answers.begin(), c.answers.end());
            if (c.runEnds) replies.front().whileOpen = [frame] { frame->Execution().OnSessionFinished(VelPassed, 1); };
            boxes.Answer(std::move(replies));
            close();
            EXPECT_EQ(boxes.Texts(), c.questions);
            EXPECT_EQ(exitCodes, c.closes ? std::vector<int>{0} : std::vector<int>{});
            EXPECT_EQ(screen->Closing(), c.closes);
            if (!c.closes) {
                EXPECT_EQ(frame->TestRunning(), !c.runEnds) << "No leaves a run running";
                EXPECT_EQ(frame->IsScriptModified(), c.unsaved);
            }
            if (frame->TestRunning()) frame->Execution().OnSessionFinished(VelPassed, 1);
        }
    }
}

// "Abort the currently running test?", asked before the engine closes
// (deactivating, another PCB, the self-test, a firmware update), answered
// in its real box: a run that ends on its own while the box is open leaves
// nothing to abort, and the action goes on as without a run; beside it, a
// run that still runs when the box is answered No stays.
TEST_F(MainScreenGuardTest, ARunThatEndsWhileTheAbortQuestionIsOpenIsNotAborted) {
    const QString abort = QStringLiteral("Abort the currently running test?");
    struct Case {
        const char* label;
        bool runEnds;  // the run ends while the question is open
        bool agreed;   // the action goes on
    };
    const Case cases[] = {
        {"run ends while asked", true, true},
        {"run still runs, No", false, false},
    };
    TfrRunAndDebug* frame = screen->RunAndDebugFrame();
    FakeEngine engine;
    struct Unbind {
        TTestExecution& execution;
        ~Unbind() { execution.SetCalvex(nullptr); }
    } unbind{frame->Execution()};
    frame->Execution().SetCalvex(&engine);
    screen->SetActivePcb(QStringLiteral("Test Head T1"), QString::fromStdString(dataDir.string()), false);
    ClickTile(TMainScreen::kTagTest);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTest::mouseClick(frame->findChild<QToolBar*>(QStringLiteral("ToolBar1"))->widgetForAction(frame->acRun),
                          Qt::LeftButton);
        ASSERT_TRUE(frame->TestRunning());
        engine.aborts = 0;
        MessageBoxAnswerer::Reply reply(QMessageBox::No);
        if (c.runEnds) reply.whileOpen = [frame] { frame->Execution().OnSessionFinished(VelPassed, 1); };
        PromptAnswerer boxes({reply});
        EXPECT_EQ(AgreeToEndRunningTest(screen->Station()), c.agreed);
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{abort});
        EXPECT_EQ(engine.aborts, 0) << "nothing was aborted";
        EXPECT_EQ(frame->TestRunning(), !c.runEnds);
        if (frame->TestRunning()) frame->Execution().OnSessionFinished(VelPassed, 1);
    }
}

// Every way of closing the window asks what Close asks and cleans up the
// same: the Close button and the window system's close message (title
// bar, Alt+F4), each question answered by a click in the real box.
TEST_F(MainScreenGuardTest, EveryWayOfClosingAsksAndCleansUpTheSame) {
    const auto script = dataDir / "PCBs" / "SelfTest" / "SelfTest.tdl";
    std::filesystem::create_directories(script.parent_path());
    const QString abort = QStringLiteral("Abort the currently running test and close Probe?");
    const QString discard =
        QStringLiteral("There is an unsaved script in the editor.\nDiscard the changes and close Probe?");
    struct Case {
        const char* label;
        bool running;
        bool unsaved;
        std::deque<MessageBoxAnswerer::Reply> answers;
        std::vector<QString> questions;
        bool closes;
    };
    const Case cases[] = {
        {"test running, No", true, false, {QMessageBox::No}, {abort}, false},
        {"unsaved script, No", false, true, {QMessageBox::No}, {discard}, false},
        {"both, Yes and No", true, true, {QMessageBox::Yes, QMessageBox::No}, {abort, discard}, false},
        {"both, Yes and Yes", true, true, {QMessageBox::Yes, QMessageBox::Yes}, {abort, discard}, true},
        {"idle", false, false, {}, {}, true},
    };
    SessionAnswers session;
    screen->UseSessionScreen(session);
    for (const auto& [route, close] : CloseRoutes()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(route) + ": " + c.label);
            ASSERT_NO_FATAL_FAILURE(ReopenShown(&session));
            std::ofstream(script) << "secret";
            exitCodes.clear();
            session.running = c.running;
            session.modified = c.unsaved;
            PromptAnswerer boxes(c.answers);
            close();
            EXPECT_EQ(boxes.Texts(), c.questions);
            EXPECT_EQ(exitCodes, c.closes ? std::vector<int>{0} : std::vector<int>{});
            EXPECT_EQ(std::filesystem::exists(script), !c.closes) << "the deciphered self-test script";
            EXPECT_EQ(screen->Closing(), c.closes);
            EXPECT_TRUE(screen->isVisible()) << "the window goes with the program, not before";
        }
    }
}

// The files under `root`, by path: what a refused name must leave as it was.
// A log line naming `script` as a parse error's file, double-clicked as a
// person does to jump to it.
void DoubleClickParseErrorOf(TfrRunAndDebug& frame, const std::string& script) {
    frame.HandleLogRecord(QString::fromStdString("Parse error in '" + script + "', line 1 column 1: fake"), VelLogError,
                          0);
    TLogWindow* log = frame.LogWindow();
    log->Flush();
    const QModelIndex last = log->model()->index(log->model()->rowCount() - 1, 0);
    log->scrollTo(last);
    QTest::mouseDClick(log->viewport(), Qt::LeftButton, {}, log->visualRect(last).center());
}

std::map<std::filesystem::path, std::string> FilesUnder(const std::filesystem::path& root) {
    std::map<std::filesystem::path, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().parent_path().filename() == "Data") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// Every file the program opens, writes, moves or runs for a PCB lies in
// that PCB's folder, whatever the source of its name: a log line (a script
// can write one itself), a stored name (an older database's, an archive's),
// a typed one. Each source with a name inside the folder, then one leading
// out of it: that one is refused with the invalid-name box and touches
// nothing, on the disk or in the engine.
TEST_F(MainScreenGuardTest, APcbFileNamedFromAnySourceStaysInItsFolder) {
    namespace fs = std::filesystem;
    enum class Source {
        kLogLine,
        kTreeClick,
        kTreeRename,
        kTypedName,
        kRun,
        kPreamble,
        kPostamble,
        kMapCommands,
        kExport
    };
    const fs::path pcb = dataDir / "PCBs" / "DemoBoard";
    const fs::path other = dataDir / "PCBs" / "Other PCB";
    const fs::path outside = dataDir / "outside.tdl";
    const std::string pcbPath = pcb.string();
    const std::string outsidePath = outside.string();
    const QString folder = QString::fromStdString(pcbPath);
    const QString supplies = folder + "/Supplies.tdl";
    const int uutId = AddPcbRow("DemoBoard");
    fs::create_directories(pcb);
    fs::create_directories(other);
    screen->SetActivePcb(QStringLiteral("DemoBoard"), folder, false);  // makes the suite
    ClickTile(TMainScreen::kTagEditor);
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    TfrRunAndDebug* frame = screen->RunAndDebugFrame();
    TfrTestSuite* suite = frame->TestSuite();
    QTreeWidget* tree = suite->Tree();
    TfrScriptEditor* editor = frame->ScriptEditor();
    struct MapRecordingEngine : FakeEngine {
        int ExecuteMapCommands(const QString& script, const QString& preamble) override {
            mapCommands.push_back({script, preamble});
            return 1;
        }
        std::vector<std::pair<QString, QString>> mapCommands;
    } engine;
    const auto named = [](NamedThing thing, const std::string& name, NameFault fault) {
        return NamedRefusal(thing, QString::fromStdString(name), fault);
    };
    const QString askRename = QString::fromUtf8(AppStrings().Text(AppText::kAskRename));
    const QString exported = QString::fromUtf8(AppStrings().Text(AppText::kPcbExported));
    const std::string leaves = "../Other PCB/Supplies";
    const auto typedCharacter = [](const char* typed) {
        return TypedNameRefusal(NamedThing::kScript, QString::fromUtf8(typed), NameFault::kCharacter);
    };
    const QString exportRefused = QString::fromUtf8(AppStrings().Format(
        AppText::kExportRefused, named(NamedThing::kScript, leaves, NameFault::kCharacter).toUtf8().constData()));

    const struct Case {
        Source source;
        std::string name;  // stored, typed or logged
        bool inside;
        std::deque<MessageBoxAnswerer::Reply> answers;
        std::vector<QString> boxes;
    } cases[] = {
        {Source::kLogLine, "Supplies.tdl", true, {}, {}},
        {Source::kLogLine,
         "../../outside.tdl",
         false,
         {QMessageBox::Ok},
         {named(NamedThing::kFile, "../../outside.tdl", NameFault::kLeavesFolder)}},
        {Source::kLogLine, pcbPath + "/Supplies.tdl", true, {}, {}},
        {Source::kLogLine,
         outsidePath,
         false,
         {QMessageBox::Ok},
         {named(NamedThing::kFile, outsidePath, NameFault::kLeavesFolder)}},
        {Source::kTreeClick, "Supplies", true, {}, {}},
        {Source::kTreeClick,
         leaves,
         false,
         {QMessageBox::Ok},
         {named(NamedThing::kScript, leaves, NameFault::kCharacter)}},
        {Source::kTreeRename, "Supplies", true, {QMessageBox::Yes}, {askRename}},
        {Source::kTreeRename,
         leaves,
         false,
         {QMessageBox::Ok},
         {named(NamedThing::kScript, leaves, NameFault::kLeavesFolder)}},
        {Source::kTypedName, "Moved", true, {QMessageBox::Yes}, {askRename}},
        {Source::kTypedName, "../../escaped", false, {QMessageBox::Ok}, {typedCharacter("../../escaped")}},
        {Source::kTypedName, "a/b", false, {QMessageBox::Ok}, {typedCharacter("a/b")}},
        {Source::kRun, "Supplies", true, {}, {}},
        {Source::kRun, leaves, false, {QMessageBox::Ok}, {named(NamedThing::kScript, leaves, NameFault::kCharacter)}},
        {Source::kPreamble, "Preamble", true, {}, {}},
        {Source::kPreamble,
         leaves,
         false,
         {QMessageBox::Ok},
         {named(NamedThing::kScript, leaves, NameFault::kCharacter)}},
        {Source::kPostamble, "Postamble", true, {}, {}},
        {Source::kPostamble,
         leaves,
         false,
         {QMessageBox::Ok},
         {named(NamedThing::kScript, leaves, NameFault::kCharacter)}},
        {Source::kMapCommands, "Preamble", true, {}, {}},
        {Source::kMapCommands,
         leaves,
         false,
         {QMessageBox::Ok},
         {named(NamedThing::kScript, leaves, NameFault::kCharacter)}},
        {Source::kExport, "Supplies", true, {QMessageBox::Ok}, {exported}},
        {Source::kExport, leaves, false, {QMessageBox::Ok}, {exportRefused}},
    };
    const auto exec = [&](const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(screen->Database(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    };
    const auto quoted = [](const std::string& text) { return "'" + text + "'"; };
    const auto entry = [&] { return suite->ScriptsRoot()->child(0); };
    // A click on the entry's name, beside its check box.
    const auto clickEntry = [&] {
        tree->scrollToItem(entry());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(tree->columnViewportPosition(1) + 8, tree->visualItemRect(entry()).center().y()));
    };
    const auto rename = [&](const QString& typed) {
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        tree->setFocus();
        tree->clearSelection();
        tree->setCurrentItem(entry(), 1);
        entry()->setSelected(true);
        QTest::keyClick(tree, Qt::Key_F2);
        QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
    };
    QToolBar* toolBar = nullptr;
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        if (bar->widgetForAction(frame->acRun)) toolBar = bar;
    ASSERT_NE(toolBar, nullptr);

    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.source)) + " " + c.name);
        // The PCB's files, another PCB's script and a file beside the PCBs.
        for (const char* name : {"Moved.tdl", "Escaped.tdl"}) fs::remove(pcb / name);
        std::ofstream(pcb / "Supplies.tdl") << "LOG \"demo\";\n";
        std::ofstream(pcb / "Preamble.tdl") << "LOG \"pre\";\n";
        std::ofstream(pcb / "Postamble.tdl") << "LOG \"post\";\n";
        std::ofstream(other / "Supplies.tdl") << "LOG \"other\";\n";
        std::ofstream(outside) << "LOG \"outside\";\n";
        fs::remove(dataDir / "DemoBoard.zip");
        const bool amble =
            c.source == Source::kPreamble || c.source == Source::kPostamble || c.source == Source::kMapCommands;
        const std::string runName =
            amble || c.source == Source::kLogLine || c.source == Source::kTypedName ? std::string("Supplies") : c.name;
        exec("DELETE FROM script WHERE line >= 0");
        exec("INSERT INTO script SELECT null, " + quoted(runName) + ", 'Supplies on', 0, 1, 0, id FROM testsuite");
        exec("UPDATE script SET enabled = 0, name = 'Preamble' WHERE line = -1");
        exec("UPDATE script SET enabled = 0, name = 'Postamble' WHERE line = -2");
        if (c.source == Source::kPreamble || c.source == Source::kMapCommands)
            exec("UPDATE script SET enabled = 1, name = " + quoted(c.name) + " WHERE line = -1");
        if (c.source == Source::kPostamble)
            exec("UPDATE script SET enabled = 1, name = " + quoted(c.name) + " WHERE line = -2");
        // Another PCB first: the same one again keeps the script that is open.
        screen->SetActivePcb(QString(), QString(), false);
        screen->SetActivePcb(QStringLiteral("DemoBoard"), folder, false);
        frame->Execution().SetCalvex(&engine);
        engine.runs.clear();
        engine.mapCommands.clear();
        ASSERT_EQ(editor->FileName(), QString());
        const auto before = FilesUnder(dataDir);

        PromptAnswerer boxes;
        boxes.Answer(c.answers);
        switch (c.source) {
        case Source::kLogLine: {
            DoubleClickParseErrorOf(*frame, c.name);
            break;
        }
        case Source::kTreeClick: clickEntry(); break;
        case Source::kTreeRename: rename(QStringLiteral("Moved")); break;
        case Source::kTypedName: rename(QString::fromStdString(c.name)); break;
        case Source::kRun:
        case Source::kPreamble:
        case Source::kPostamble:
            ASSERT_TRUE(frame->acRun->isEnabled()) << frame->CanRunReason().toStdString();
            QTest::mouseClick(toolBar->widgetForAction(frame->acRun), Qt::LeftButton);
            break;
        case Source::kMapCommands: clickEntry(); break;
        case Source::kExport:
            TPcbExport(screen->Database(), (dataDir / "PCBs").string()).Run(uutId, [&](const std::string& suggested) {
                return (dataDir / suggested).string();
            });
            break;
        }
        ASSERT_TRUE(PumpUntil(
            [&] { return boxes.Texts().size() >= c.boxes.size() && QApplication::activeModalWidget() == nullptr; }));
        EXPECT_EQ(boxes.Texts(), c.boxes);

        // Nothing outside the PCB's folder is read into the editor, run or changed.
        EXPECT_FALSE(editor->FileName().startsWith(QString::fromStdString(other.string())));
        EXPECT_NE(editor->FileName(), QString::fromStdString(outsidePath));
        EXPECT_TRUE(fs::exists(other / "Supplies.tdl"));
        EXPECT_TRUE(fs::exists(outside));
        for (const FakeEngine::Started& run : engine.runs) {
            for (const QString& test : run.tests) EXPECT_TRUE(test.startsWith(folder + "/")) << test.toStdString();
            EXPECT_FALSE(run.preamble.contains(QStringLiteral("Other PCB")));
            EXPECT_FALSE(run.postamble.contains(QStringLiteral("Other PCB")));
        }
        for (const auto& [script, preamble] : engine.mapCommands) {
            // An empty path selects none.
            EXPECT_TRUE(script.isEmpty() || script.startsWith(folder + "/"));
            EXPECT_TRUE(preamble.isEmpty() || preamble.startsWith(folder + "/"));
        }
        if (!c.inside) {
            EXPECT_EQ(FilesUnder(dataDir), before) << "nothing made, moved or written";
            // The map commands' script is inside; only the preamble is refused.
            EXPECT_EQ(editor->FileName(), c.source == Source::kMapCommands ? supplies : QString()) << "nothing opened";
            EXPECT_TRUE(engine.runs.empty()) << "nothing run";
            EXPECT_TRUE(engine.mapCommands.empty());
            EXPECT_EQ(TfrTestSuite::Name(entry()), QString::fromStdString(runName)) << "the entry keeps its name";
            continue;
        }
        // What the same source does with a name inside the folder.
        switch (c.source) {
        case Source::kLogLine:
        case Source::kTreeClick: EXPECT_EQ(editor->FileName(), supplies); break;
        case Source::kTreeRename:
        case Source::kTypedName:
            EXPECT_TRUE(fs::exists(pcb / "Moved.tdl"));
            EXPECT_FALSE(fs::exists(pcb / "Supplies.tdl"));
            break;
        case Source::kRun:
        case Source::kPreamble:
        case Source::kPostamble:
            ASSERT_EQ(engine.runs.size(), 1u);
            EXPECT_EQ(engine.runs[0].tests, std::vector<QString>{supplies});
            EXPECT_EQ(engine.runs[0].preamble, c.source == Source::kPreamble ? folder + "/Preamble.tdl" : QString());
            EXPECT_EQ(engine.runs[0].postamble, c.source == Source::kPostamble ? folder + "/Postamble.tdl" : QString());
            frame->Execution().OnSessionFinished(VelPassed, 1);
            break;
        case Source::kMapCommands:
            EXPECT_EQ(engine.mapCommands,
                      (std::vector<std::pair<QString, QString>>{{supplies, folder + "/Preamble.tdl"}}));
            break;
        case Source::kExport: EXPECT_TRUE(fs::exists(dataDir / "DemoBoard.zip")); break;
        }
    }
    frame->Execution().SetCalvex(nullptr);
}

// One rule on the name itself, wherever a name enters: typed in the script
// tree (a new entry, a rename), as a PCB name or in the editor's Save as
// dialog, chosen in its Open dialog, read from an archive (a script's name,
// the PCB's, an entry's), stored in the database (clicked, exported), taken
// from a log line. Each kind of name the rule refuses, the empty one too,
// beside names it accepts: a refusal names what was refused and why and
// changes no file and no row; an accepted name is used whole.
TEST_F(MainScreenGuardTest, ANameIsCheckedItselfWhereverItEntersAndTheRefusalSaysWhy) {
    namespace fs = std::filesystem;
    using enum NameFault;
    enum class Path {
        kTreeNew,
        kTreeRename,
        kPcbName,
        kSaveAs,
        kOpen,
        kImportScript,
        kImportPcb,
        kImportEntry,
        kExport,
        kStoredClick,
        kLogLine
    };
    const fs::path pcb = dataDir / "PCBs" / "DemoBoard";
    const QString folder = QString::fromStdString(pcb.string());
    TUutDataSource uuts(screen->Database());
    const int uutId = AddPcbRow("DemoBoard");
    const int spareId = AddPcbRow("Spare");
    fs::create_directories(dataDir / "PCBs" / "Spare");
    screen->SetActivePcb(QStringLiteral("DemoBoard"), folder, false);  // makes the suite
    TfrRunAndDebug* frame = screen->RunAndDebugFrame();
    TfrTestSuite* suite = frame->TestSuite();
    QTreeWidget* tree = suite->Tree();
    TfrScriptEditor* editor = frame->ScriptEditor();
    TfrChooser* chooser = screen->ChooserFrame();
    chooser->UutModel().Reload();  // the rows written above

    const std::string longest(kMaxNameBytes, 'L');
    const std::string tooLong(300, 'L');
    // A box quotes at most this many characters of a name.
    constexpr qsizetype kShownNameChars = 40;
    const std::string outside = (dataDir / "outside.tdl").string();
    // A tab cannot be typed into a cell: it moves the focus.
    const std::vector<Path> typed = {Path::kTreeNew, Path::kTreeRename, Path::kPcbName};
    const std::vector<Path> read = {Path::kSaveAs,      Path::kOpen,   Path::kImportScript, Path::kImportPcb,
                                    Path::kImportEntry, Path::kExport, Path::kStoredClick};
    const struct Kind {
        std::string name;
        NameFault fault;
        std::vector<Path> paths;
    } kinds[] = {
        {"Good Name", kNone, {}},
        // An empty name on a new entry leaves it unnamed, and no archive
        // entry has an empty name.
        {"",
         kEmpty,
         {Path::kTreeRename, Path::kPcbName, Path::kSaveAs, Path::kOpen, Path::kImportScript, Path::kImportPcb,
          Path::kExport, Path::kStoredClick}},
        // The empty name with its file's suffix: its file would be ".tdl" again.
        {".tdl",
         kEmpty,
         {Path::kTreeNew, Path::kTreeRename, Path::kSaveAs, Path::kOpen, Path::kImportScript, Path::kExport,
          Path::kStoredClick}},
        {longest, kNone, {}},
        {"..", kReserved, {}},
        {".", kReserved, {}},
        {"abc ", kSpaceAtEnd, {}},
        // A description keeps no space at a value's ends: " abc" reads back
        // as "abc", and its file " abc.tdl" is no file an archive may hold.
        {" abc",
         kSpaceAtEnd,
         {Path::kTreeNew, Path::kTreeRename, Path::kPcbName, Path::kSaveAs, Path::kOpen, Path::kImportEntry,
          Path::kExport, Path::kStoredClick}},
        {"a:b", kCharacter, {}},
        {"a*b", kCharacter, {}},
        {tooLong, kTooLong, {}},
        {"a\tb", kControlCharacter, read},
    };
    struct Case {
        Path path;
        std::string name;
        NameFault fault;
    };
    std::vector<Case> cases;
    for (const Kind& kind : kinds) {
        std::vector<Path> paths = kind.paths;
        // An imported PCB goes again before the spare PCB takes its name.
        if (paths.empty()) {
            paths = read;
            paths.insert(paths.end(), typed.begin(), typed.end());
        }
        for (const Path path : paths) {
            // The PCB's name comes from the description's file name: a name
            // no file may have cannot be in an archive at all.
            if (path == Path::kImportPcb && !IsValidFileName(kind.name + ".tts")) continue;
            cases.push_back({path, kind.name, kind.fault});
        }
    }
    // A log line names a file, not a script: the file name's rule, inside the folder.
    for (const auto& [logged, fault] :
         std::initializer_list<std::pair<std::string, NameFault>>{{"Supplies.tdl", kNone},
                                                                  {"../outside.tdl", kLeavesFolder},
                                                                  {outside, kLeavesFolder},
                                                                  {"..", kReserved},
                                                                  {tooLong + ".tdl", kTooLong}})
        cases.push_back({Path::kLogLine, logged, fault});

    const auto exec = [&](const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(screen->Database(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    };
    const auto rows = [&] {
        std::string text;
        const auto add = [](void* out, int columns, char** values, char**) {
            for (int i = 0; i < columns; ++i)
                *static_cast<std::string*>(out) += (values[i] ? values[i] : "-") + std::string("|");
            return 0;
        };
        sqlite3_exec(screen->Database(), "SELECT id, name FROM uut ORDER BY id", add, &text, nullptr);
        sqlite3_exec(screen->Database(), "SELECT id, name FROM script ORDER BY id", add, &text, nullptr);
        return text;
    };
    const auto quoted = [](const std::string& text) { return "'" + text + "'"; };
    const auto scriptFile = [](const std::string& name) { return name.ends_with(".tdl") ? name : name + ".tdl"; };
    const auto format = [](AppText text, const QString& why) {
        return QString::fromUtf8(AppStrings().Format(text, why.toUtf8().constData()));
    };
    const auto refusal = [&](const Case& c) {
        const QString name = QString::fromStdString(c.name);
        switch (c.path) {
        case Path::kTreeNew:
        case Path::kTreeRename: return TypedNameRefusal(NamedThing::kScript, name, c.fault);
        case Path::kPcbName: return TypedNameRefusal(NamedThing::kPcb, name, c.fault);
        case Path::kSaveAs:
        case Path::kOpen: return NamedRefusal(NamedThing::kScript, BareScriptName(name), c.fault);
        case Path::kImportEntry: return format(AppText::kImportRefused, NamedRefusal(NamedThing::kFile, name, c.fault));
        case Path::kImportScript:
            return format(AppText::kImportRefused, NamedRefusal(NamedThing::kScript, name, c.fault));
        case Path::kImportPcb: return format(AppText::kImportRefused, NamedRefusal(NamedThing::kPcb, name, c.fault));
        case Path::kExport: return format(AppText::kExportRefused, NamedRefusal(NamedThing::kScript, name, c.fault));
        case Path::kStoredClick: return NamedRefusal(NamedThing::kScript, name, c.fault);
        case Path::kLogLine: return NamedRefusal(NamedThing::kFile, name, c.fault);
        }
        return QString();
    };
    const auto entry = [&] { return suite->ScriptsRoot()->child(suite->ScriptsRoot()->childCount() - 1); };
    // F2 on the entry's name, the text typed over it, Return.
    const auto typeName = [&](QAbstractItemView* view, const QModelIndex& cell, const std::string& text) {
        view->setFocus();
        view->setCurrentIndex(cell);
        // The PCB grid's Edit opens the focused PCB's name; F2 opens it when editing.
        if (view == chooser->UutGrid() && !chooser->tvUutEditing())
            QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kEdit), Qt::LeftButton);
        else
            QTest::keyClick(view, Qt::Key_F2);
        QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        EXPECT_NE(line, nullptr);
        if (!line) return line;
        // Ctrl+A and BackSpace, as a person clears the name: typing nothing over it keeps it.
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, QString::fromStdString(text));
        QTest::keyClick(line, Qt::Key_Return);
        // The view stores what was typed from its own queue.
        QCoreApplication::processEvents();
        return line;
    };
    const auto typeScriptName = [&](const std::string& text) {
        tree->clearSelection();
        tree->setCurrentItem(entry(), 1);
        entry()->setSelected(true);
        return typeName(tree, tree->currentIndex(), text);
    };
    const auto writeArchive = [&](const std::string& descriptionName, const std::string& description,
                                  const std::string& script) {
        const fs::path staged = dataDir / "staged";
        fs::remove_all(staged);
        fs::create_directories(staged);
        platform::ZipWriter zip;
        EXPECT_TRUE(zip.Create((dataDir / "in.zip").string()));
        if (!script.empty() && IsValidFileName(scriptFile(script))) {
            std::ofstream(staged / scriptFile(script)) << "LOG \"kept\";\n";
            EXPECT_TRUE(zip.AddFile(scriptFile(script), (staged / scriptFile(script)).string()));
        }
        std::ofstream(staged / "description") << description;
        EXPECT_TRUE(zip.AddFile(descriptionName, (staged / "description").string()));
        EXPECT_TRUE(zip.Commit()) << zip.Error();
        fs::remove_all(staged);
    };
    // An archive whose one file besides the description is an entry of that name.
    const auto writeEntryArchive = [&](const std::string& descriptionName, const std::string& entryName) {
        const fs::path staged = dataDir / "staged";
        fs::remove_all(staged);
        fs::create_directories(staged);
        std::ofstream(staged / "entry") << "LOG \"kept\";\n";
        std::ofstream(staged / "description") << "[TestSuite]\nScriptCount=0\n";
        platform::ZipWriter zip;
        EXPECT_TRUE(zip.Create((dataDir / "in.zip").string()));
        EXPECT_TRUE(zip.AddFile(entryName, (staged / "entry").string()));
        EXPECT_TRUE(zip.AddFile(descriptionName, (staged / "description").string()));
        EXPECT_TRUE(zip.Commit()) << zip.Error();
        fs::remove_all(staged);
    };
    // The editor's dialogs answer with the name typed or chosen in the script folder.
    QString chosen;
    editor->SetFileChooser([&chosen](TfrScriptEditor::FileDialog, const QString&, const QString&) { return chosen; });
    QToolBar* editorBar = nullptr;
    for (QToolBar* bar : editor->findChildren<QToolBar*>())
        if (bar->widgetForAction(editor->acSaveAs)) editorBar = bar;
    ASSERT_NE(editorBar, nullptr);
    const QString askRename = QString::fromUtf8(AppStrings().Text(AppText::kAskRename));
    const QString exported = QString::fromUtf8(AppStrings().Text(AppText::kPcbExported));
    const std::string taken = "a name that breaks the rule was taken";

    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.path)) + " '" + c.name.substr(0, 20) + "'");
        const std::string importName = "Imported " + std::to_string(++index);
        // The PCB's folder holds the script "Supplies"; the suite names it,
        // or the name under test as the database holds it.
        fs::remove_all(pcb);
        fs::create_directories(pcb);
        std::ofstream(pcb / "Supplies.tdl") << "LOG \"demo\";\n";
        fs::remove(dataDir / "DemoBoard.zip");
        const bool stored = c.path == Path::kExport || c.path == Path::kStoredClick;
        const bool onDisk = stored || c.path == Path::kOpen;
        if (onDisk && IsValidFileName(scriptFile(c.name))) std::ofstream(pcb / scriptFile(c.name)) << "LOG \"kept\";\n";
        exec("DELETE FROM script WHERE line >= 0");
        exec("INSERT INTO script SELECT null, " + quoted(stored ? c.name : "Supplies") +
             ", 'Supplies on', 0, 1, 0, id FROM testsuite WHERE uut = " + std::to_string(uutId));
        screen->SetActivePcb(QString(), QString(), false);
        screen->SetActivePcb(QStringLiteral("DemoBoard"), folder, false);
        if (c.path == Path::kImportScript)
            writeArchive(importName + ".tts",
                         "[TestSuite]\nScriptCount=1\n[Script0]\nName=" + c.name + "\nEnabled=1\nLine=0\n", c.name);
        if (c.path == Path::kImportPcb) writeArchive(c.name + ".tts", "[TestSuite]\nScriptCount=0\n", {});
        if (c.path == Path::kImportEntry) writeEntryArchive(importName + ".tts", c.name);
        chosen = folder + "/" + QString::fromStdString(c.path == Path::kOpen ? scriptFile(c.name) : c.name);
        screen->ActivateTile(c.path == Path::kPcbName ? TMainScreen::kTagChooser : TMainScreen::kTagEditor);
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        const QModelIndex spareCell =
            chooser->UutModel().index(chooser->UutModel().RowOfUut(spareId), TUutDataSource::kItemName);
        const QString spareName = spareCell.data(Qt::EditRole).toString();
        const auto filesBefore = FilesUnder(dataDir);
        const std::string rowsBefore = rows();

        const bool accepted = c.fault == kNone;
        PromptAnswerer boxes;
        std::vector<QString> expected;
        if (!accepted) {
            boxes.Answer({QMessageBox::Ok});
            expected = {refusal(c)};
        } else if (c.path == Path::kTreeRename) {
            boxes.Answer({QMessageBox::Yes});
            expected = {askRename};
        } else if (c.path == Path::kExport) {
            boxes.Answer({QMessageBox::Ok});
            expected = {exported};
        }
        QPointer<QLineEdit> line;
        switch (c.path) {
        case Path::kTreeNew:
            tree->setCurrentItem(suite->ScriptsRoot(), 1);
            QTest::mouseClick(suite->findChild<QToolButton*>(QStringLiteral("Append")), Qt::LeftButton);
            ASSERT_EQ(suite->ScriptsRoot()->childCount(), 2);
            line = typeScriptName(c.name);
            break;
        case Path::kTreeRename: line = typeScriptName(c.name); break;
        case Path::kPcbName: line = typeName(chooser->UutGrid(), spareCell, c.name); break;
        case Path::kSaveAs: QTest::mouseClick(editorBar->widgetForAction(editor->acSaveAs), Qt::LeftButton); break;
        case Path::kOpen:
            // Edit & Debug shows no Open button; its key opens the dialog.
            editor->ScriptGrid->setFocus();
            QTest::keyClick(editor->ScriptGrid, Qt::Key_O, Qt::ControlModifier);
            break;
        case Path::kImportScript:
        case Path::kImportPcb:
        case Path::kImportEntry:
            TPcbImport(screen->Database(), (dataDir / "PCBs").string()).Run((dataDir / "in.zip").string());
            break;
        case Path::kExport:
            TPcbExport(screen->Database(), (dataDir / "PCBs").string()).Run(uutId, [&](const std::string& suggested) {
                return (dataDir / suggested).string();
            });
            break;
        case Path::kStoredClick:
            tree->scrollToItem(entry());
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              QPoint(tree->columnViewportPosition(1) + 8, tree->visualItemRect(entry()).center().y()));
            break;
        case Path::kLogLine: {
            DoubleClickParseErrorOf(*frame, c.name);
            break;
        }
        }
        // A refusal that never shows is a name taken: the next rows still run.
        EXPECT_TRUE(PumpUntil([&] {
            return boxes.Texts().size() >= expected.size() && QApplication::activeModalWidget() == nullptr;
        })) << (accepted ? "" : taken);
        EXPECT_EQ(boxes.Texts(), expected) << (accepted ? "" : taken);

        if (!accepted) {
            // Every refusal shows the name it refuses, quoted so that a space
            // at its end or an empty name shows; a long one cut in its middle.
            const QString refused = QString::fromStdString(c.name);
            const QString named = c.path == Path::kSaveAs || c.path == Path::kOpen ? BareScriptName(refused) : refused;
            const QString shown = named.size() <= kShownNameChars
                                      ? named
                                      : named.left(kShownNameChars / 2 - 2) + QStringLiteral("...") +
                                            named.right(kShownNameChars / 2 - 1);
            for (const QString& text : boxes.Texts())
                EXPECT_TRUE(text.contains(QLatin1Char('\'') + shown + QLatin1Char('\'')))
                    << "the refusal does not show the name: " << text.toStdString();
            EXPECT_EQ(FilesUnder(dataDir), filesBefore) << taken << ": a file made, moved or written";
            EXPECT_EQ(rows(), rowsBefore) << taken << ": a row written";
            EXPECT_EQ(editor->FileName(), QString()) << taken << ": a file opened";
            EXPECT_EQ(spareCell.data(Qt::EditRole).toString(), spareName) << taken;
            if (line && line->isVisible()) {
                EXPECT_EQ(line->text(), QString::fromStdString(c.name)) << "what was typed stays in the editor";
                QTest::keyClick(line, Qt::Key_Escape);
            }
            continue;
        }
        const QString name = QString::fromStdString(c.name);
        switch (c.path) {
        case Path::kTreeNew:
        case Path::kTreeRename:
            EXPECT_EQ(TfrTestSuite::Name(entry()), name);
            EXPECT_TRUE(fs::exists(pcb / scriptFile(c.name)));
            EXPECT_NE(rows().find("|" + c.name + "|"), std::string::npos);
            break;
        case Path::kPcbName:
            EXPECT_EQ(spareCell.data(Qt::EditRole).toString(), name);
            EXPECT_EQ(uuts.FindUutId(c.name), spareId);
            break;
        case Path::kImportScript: {
            const int imported = uuts.FindUutId(importName);
            ASSERT_GT(imported, 0);
            EXPECT_NE(rows().find("|" + c.name + "|"), std::string::npos);
            std::ifstream kept(dataDir / "PCBs" / importName / scriptFile(c.name));
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "LOG \"kept\";\n");
            break;
        }
        case Path::kImportEntry:
            EXPECT_GT(uuts.FindUutId(importName), 0);
            EXPECT_TRUE(fs::exists(dataDir / "PCBs" / importName / c.name));
            break;
        case Path::kImportPcb:
            EXPECT_GT(uuts.FindUutId(c.name), 0);
            EXPECT_TRUE(fs::is_directory(dataDir / "PCBs" / c.name));
            // The next case may take the name again.
            exec("DELETE FROM script WHERE testsuite IN (SELECT id FROM testsuite WHERE uut = " +
                 std::to_string(uuts.FindUutId(c.name)) + ")");
            exec("DELETE FROM testsuite WHERE uut = " + std::to_string(uuts.FindUutId(c.name)));
            exec("DELETE FROM uut WHERE name = " + quoted(c.name));
            fs::remove_all(dataDir / "PCBs" / c.name);
            break;
        case Path::kExport: EXPECT_TRUE(fs::exists(dataDir / "DemoBoard.zip")); break;
        case Path::kSaveAs:
        case Path::kOpen:
        case Path::kStoredClick:
        case Path::kLogLine:
            EXPECT_EQ(editor->FileName(), folder + "/" + QString::fromStdString(scriptFile(c.name)));
            EXPECT_TRUE(fs::exists(pcb / scriptFile(c.name)));
            break;
        }
    }
}

// A name stored before the rule (an older database's, the empty one too)
// is shown and opens nothing, but a rename to a good name takes its file
// (".tdl" for the empty one) along: the script is kept, beside a name that
// always was good.
TEST_F(MainScreenGuardTest, AStoredNameThatBreaksTheRuleIsRenamedWithItsScript) {
    namespace fs = std::filesystem;
    const fs::path pcb = dataDir / "PCBs" / "DemoBoard";
    const QString folder = QString::fromStdString(pcb.string());
    AddPcbRow("DemoBoard");
    screen->SetActivePcb(QStringLiteral("DemoBoard"), folder, false);  // makes the suite
    screen->ActivateTile(TMainScreen::kTagEditor);
    TfrTestSuite* suite = screen->RunAndDebugFrame()->TestSuite();
    QTreeWidget* tree = suite->Tree();
    const QString askRename = QString::fromUtf8(AppStrings().Text(AppText::kAskRename));
    for (const std::string stored : {"Supplies", "abc ", "..", ""}) {
        SCOPED_TRACE("'" + stored + "'");
        fs::remove_all(pcb);
        fs::create_directories(pcb);
        const std::string file = stored + ".tdl";
        std::ofstream(pcb / file) << "LOG \"kept\";\n";
        ASSERT_EQ(sqlite3_exec(screen->Database(), "DELETE FROM script WHERE line >= 0", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        TScriptTreeData rows(screen->Database());
        rows.SetUut("DemoBoard");
        rows.AppendScript(stored, "d", true);
        screen->SetActivePcb(QString(), QString(), false);
        screen->SetActivePcb(QStringLiteral("DemoBoard"), folder, false);
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        ASSERT_EQ(suite->ScriptsRoot()->childCount(), 1) << "the stored row is shown";
        QTreeWidgetItem* entry = suite->ScriptsRoot()->child(0);
        ASSERT_EQ(TfrTestSuite::Name(entry), QString::fromStdString(stored));

        PromptAnswerer boxes({QMessageBox::Yes});
        tree->setFocus();
        tree->clearSelection();
        tree->setCurrentItem(entry, 1);
        entry->setSelected(true);
        QTest::keyClick(tree, Qt::Key_F2);
        QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("Mended"));
        QTest::keyClick(line, Qt::Key_Return);
        ASSERT_TRUE(
            PumpUntil([&] { return boxes.Texts().size() == 1 && QApplication::activeModalWidget() == nullptr; }));
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{askRename});
        EXPECT_FALSE(fs::exists(pcb / file));
        std::ifstream kept(pcb / "Mended.tdl");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "LOG \"kept\";\n");
        EXPECT_EQ(TfrTestSuite::Name(suite->ScriptsRoot()->child(0)), QStringLiteral("Mended"));
    }
}

namespace fs = std::filesystem;

// How a person ends an edit.
enum class EndKey { kReturn, kTab, kEscape };

const char* KeyName(EndKey key) {
    switch (key) {
    case EndKey::kReturn: return "Return";
    case EndKey::kTab: return "Tab";
    case EndKey::kEscape: return "Escape";
    }
    return "";
}

Qt::Key QtKey(EndKey key) {
    switch (key) {
    case EndKey::kReturn: return Qt::Key_Return;
    case EndKey::kTab: return Qt::Key_Tab;
    case EndKey::kEscape: return Qt::Key_Escape;
    }
    return Qt::Key_Return;
}

QString Text(AppText text) { return QString::fromUtf8(AppStrings().Text(text)); }

// Types a text key by key; a character beyond ASCII comes as a key's text, as a keyboard layout gives it.
void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, static_cast<char>(c.unicode()));
            continue;
        }
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// n copies of a text.
std::string Times(int n, const std::string& text) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

// The name rule met through the program's own controls, as a person meets
// it: F2 on a name, Ctrl+A and BackSpace, a name typed, and the edit ended
// with Return, Tab or Escape; every question answered in its real box.
// Each refused name beside a good one on the same path, which is taken.
// The PCB "DemoBoard" is active and its suite made, "Spare" beside it.
class MainScreenNameTest : public MainScreenGuardTest {
protected:
    using enum NameFault;

    MainScreenNameTest() {
        pcb = dataDir / "PCBs" / "DemoBoard";
        folder = QString::fromStdString(pcb.string());
        uutId = AddPcbRow("DemoBoard");
        spareId = AddPcbRow("Spare");
        fs::create_directories(pcb);
        fs::create_directories(dataDir / "PCBs" / "Spare");
        screen->SetActivePcb(QStringLiteral("DemoBoard"), folder, false);  // makes the suite
        Chooser()->UutModel().Reload();
    }

    // A fresh window, whose ends are counted from none.
    void Reopen() {
        ReopenShown();
        exitCodes.clear();
    }

    void Exec(const std::string& sql) const {
        ASSERT_EQ(sqlite3_exec(screen->Database(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }

    // The rows of PCBs and scripts as text, to see that a refusal wrote none.
    std::string Rows(bool scripts = true) const {
        std::string text;
        const auto add = [](void* out, int columns, char** values, char**) {
            for (int i = 0; i < columns; ++i)
                *static_cast<std::string*>(out) += (values[i] ? values[i] : "-") + std::string("|");
            *static_cast<std::string*>(out) += "\n";
            return 0;
        };
        sqlite3_exec(screen->Database(),
                     "SELECT u.id, u.name, t.directory FROM uut u LEFT JOIN testsuite t ON t.uut = u.id ORDER BY u.id",
                     add, &text, nullptr);
        if (scripts) sqlite3_exec(screen->Database(), "SELECT id, name FROM script ORDER BY id", add, &text, nullptr);
        return text;
    }

    int PcbsNamed(const std::string& name) const {
        int count = 0;
        const std::string sql = "SELECT count(*) FROM uut WHERE name = '" + name + "'";
        sqlite3_exec(
            screen->Database(), sql.c_str(),
            [](void* out, int, char** values, char**) {
                *static_cast<int*>(out) = std::stoi(values[0]);
                return 0;
            },
            &count, nullptr);
        return count;
    }

    // The suite holds one script, stored under `stored`, whose file holds "kept".
    void OneStoredScript(const std::string& stored) {
        fs::remove_all(pcb);
        fs::create_directories(pcb);
        std::ofstream(pcb / (stored + ".tdl")) << "LOG \"kept\";\n";
        Exec("DELETE FROM script WHERE line >= 0");
        Exec("INSERT INTO script SELECT null, '" + stored +
             "', 'd', 0, 1, 0, id FROM testsuite WHERE uut = " + std::to_string(uutId));
        screen->SetActivePcb(QString(), QString(), false);
        screen->SetActivePcb(QStringLiteral("DemoBoard"), folder, false);
        screen->ActivateTile(TMainScreen::kTagEditor);
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }

    TfrTestSuite* Suite() const { return screen->RunAndDebugFrame()->TestSuite(); }
    QTreeWidgetItem* Entry() const { return Suite()->ScriptsRoot()->child(0); }

    // The focused editor cleared as a person clears it (Ctrl+A, BackSpace) and the text typed.
    static QPointer<QLineEdit> ClearAndType(const QString& typed, const char* whyFocused) {
        QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        EXPECT_NE(line, nullptr) << whyFocused;
        if (!line) return line;
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Backspace);
        TypeText(line, typed);
        return line;
    }

    // F2 on a script's name in the tree, the text cleared and typed, the edit left open.
    QPointer<QLineEdit> TypeInTree(QTreeWidgetItem* entry, const QString& typed) {
        QTreeWidget* tree = Suite()->Tree();
        tree->setFocus();
        tree->clearSelection();
        tree->setCurrentItem(entry, 1);
        entry->setSelected(true);
        QTest::keyClick(tree, Qt::Key_F2);
        return ClearAndType(typed, "F2 opens the name's editor");
    }

    // F2 on the first script's name, the text cleared and typed, the edit ended.
    void TypeScriptName(const QString& typed, EndKey end) {
        QPointer<QLineEdit> line = TypeInTree(Entry(), typed);
        if (!line) return;
        QTest::keyClick(line, QtKey(end));
        QCoreApplication::processEvents();
    }

    TfrChooser* Chooser() const { return screen->ChooserFrame(); }
    QModelIndex GridCell(int id, int column) const {
        return Chooser()->UutModel().index(Chooser()->UutModel().RowOfUut(id), column);
    }

    void ShowChooser() {
        screen->ActivateTile(TMainScreen::kTagChooser);
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }

    // The grid's Edit (or F2 while editing) on a cell, the text cleared and typed, the edit ended.
    QPointer<QLineEdit> TypeInGrid(const QModelIndex& cell, const QString& typed, EndKey end) {
        QPointer<QLineEdit> line = TypeInGridCell(cell, typed);
        if (!line) return line;
        QTest::keyClick(line, QtKey(end));
        QCoreApplication::processEvents();
        return line;
    }

    // The grid's Edit (or F2 while editing) on a cell, the text cleared and typed, the edit left open.
    QPointer<QLineEdit> TypeInGridCell(const QModelIndex& cell, const QString& typed) {
        QTableView* grid = Chooser()->UutGrid();
        grid->setFocus();
        grid->setCurrentIndex(cell);
        if (!Chooser()->tvUutEditing()) {
            QTest::mouseClick(Chooser()->NavigatorTool(TfrChooser::kEdit), Qt::LeftButton);
            // Edit opens the name; another column is opened with F2.
            if (cell.column() != TUutDataSource::kItemName) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                grid->setCurrentIndex(cell);
                QTest::keyClick(grid, Qt::Key_F2);
            }
        } else {
            QTest::keyClick(grid, Qt::Key_F2);
        }
        return ClearAndType(typed, "the cell's editor has the focus");
    }

    // The ways out of a page or the program a person has.
    enum class Way { kBackArrow, kOtherTile, kCloseButton, kCloseMessage };

    // Leaves the page `tag` by `way`: the back arrow and Close clicked, the
    // window system's close message sent.
    void Leave(Way way, int tag) {
        switch (way) {
        case Way::kBackArrow:
            QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("page%1").arg(tag))
                                  ->findChild<QToolButton*>(QStringLiteral("BackButton")),
                              Qt::LeftButton);
            break;
        case Way::kOtherTile: screen->ActivateTile(TMainScreen::kTagUserData); break;
        case Way::kCloseButton: QTest::mouseClick(BottomBarClose(), Qt::LeftButton); break;
        case Way::kCloseMessage: screen->windowHandle()->close(); break;
        }
    }

    // Waits until `count` boxes were shown and none is open.
    static bool BoxesDone(const PromptAnswerer& boxes, size_t count) {
        return PumpUntil([&] { return boxes.Texts().size() >= count && QApplication::activeModalWidget() == nullptr; });
    }

    fs::path pcb;
    QString folder;
    int uutId = 0;
    int spareId = 0;
};

// A rename of a script in the tree: the name typed over "Supplies", the
// edit ended by a key. A refused name shows its reason and leaves the
// file, the row and the entry as they were; a taken one moves the file.
struct TreeCase {
    std::string typed;
    EndKey end;
    NameFault fault;  // kNone: taken (the rename question answered Yes)
    bool changes;     // a taken name moves the file; Escape changes nothing
};

class MainScreenScriptRenameTest : public MainScreenNameTest {
protected:
    void Run(const std::vector<TreeCase>& cases) {
        const QString askRename = Text(AppText::kAskRename);
        for (const TreeCase& c : cases) {
            const QString typed = QString::fromStdString(c.typed);
            SCOPED_TRACE("typed '" + c.typed.substr(0, 24) + "' (" + std::to_string(c.typed.size()) + " bytes), " +
                         KeyName(c.end));
            OneStoredScript("Supplies");
            const auto filesBefore = FilesUnder(dataDir);
            const std::string rowsBefore = Rows();
            PromptAnswerer boxes;
            std::vector<QString> expected;
            if (c.fault != kNone) {
                boxes.Answer({QMessageBox::Ok});
                expected = {TypedNameRefusal(NamedThing::kScript, typed, c.fault)};
            } else if (c.changes) {
                boxes.Answer({QMessageBox::Yes});
                expected = {askRename};
            }
            TypeScriptName(typed, c.end);
            ASSERT_TRUE(BoxesDone(boxes, expected.size()));
            EXPECT_EQ(boxes.Texts(), expected) << "the tree's answer to this name";
            if (c.fault != kNone || !c.changes) {
                EXPECT_EQ(FilesUnder(dataDir), filesBefore) << "a refused name moved or made a file";
                EXPECT_EQ(Rows(), rowsBefore) << "a refused name changed a row";
                EXPECT_EQ(TfrTestSuite::Name(Entry()), QStringLiteral("Supplies"));
                continue;
            }
            std::ifstream moved(pcb / TfrTestSuite::WithTdlExtension(typed).toStdString());
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), {}), "LOG \"kept\";\n");
            EXPECT_FALSE(fs::exists(pcb / "Supplies.tdl"));
            EXPECT_EQ(TfrTestSuite::Name(Entry()), typed);
        }
    }
};

// 251 bytes of UTF-8 with a 2- and a 3-byte character at the edge, and one byte more.
const std::string k251Two = std::string(249, 'L') + "\xC3\xA9";
const std::string k252Two = std::string(250, 'L') + "\xC3\xA9";
const std::string k251Three = Times(83, "\xE2\x82\xAC") + "ab";
const std::string k252Three = Times(84, "\xE2\x82\xAC");

TEST_F(MainScreenScriptRenameTest, EveryRefusedNameIsRefusedHoweverTheEditEndsBesideAGoodName) {
    std::vector<TreeCase> cases = {
        {"Good", EndKey::kReturn, kNone, true},        {"Good", EndKey::kEscape, kNone, false},
        {"Good.tdl", EndKey::kReturn, kNone, true},    {"", EndKey::kReturn, kEmpty, false},
        {"", EndKey::kEscape, kNone, false},           {" ", EndKey::kReturn, kSpaceAtEnd, false},
        {"abc ", EndKey::kReturn, kSpaceAtEnd, false}, {" abc", EndKey::kReturn, kSpaceAtEnd, false},
        {".", EndKey::kReturn, kReserved, false},      {"..", EndKey::kReturn, kReserved, false},
        {k251Two, EndKey::kReturn, kNone, true},       {k252Two, EndKey::kReturn, kTooLong, false},
        {k251Three, EndKey::kReturn, kNone, true},     {k252Three, EndKey::kReturn, kTooLong, false},
    };
    for (const char c : std::string("*?\"<>|^:\\/"))
        cases.push_back({std::string("a") + c + "b", EndKey::kReturn, kCharacter, false});
    Run(cases);
}

// ".tdl" is the empty name with its file's suffix (the tree takes
// "Good.tdl" for the script "Good", and Save as and Open read the file
// ".tdl" as the empty name): it is refused as empty, never made the hidden
// file ".tdl"; beside "Good.tdl", which is taken.
TEST_F(MainScreenScriptRenameTest, TheEmptyNameWithItsSuffixIsRefusedAsEmpty) {
    Run({{".tdl", EndKey::kReturn, kEmpty, false}, {"Good.tdl", EndKey::kReturn, kNone, true}});
}

// The PCB grid: an existing PCB's name emptied and the edit ended by each
// key, a new PCB named and then emptied; beside a good name each time.
TEST_F(MainScreenNameTest, APcbNameEmptiedIsRefusedHoweverTheEditEnds) {
    ShowChooser();
    const QString refused = TypedNameRefusal(NamedThing::kPcb, QString(), kEmpty);
    const struct Case {
        const char* typed;
        EndKey end;
        std::vector<QString> boxes;
        const char* stored;  // the name the PCB keeps or takes
    } cases[] = {
        {"Spare Renamed", EndKey::kReturn, {}, "Spare Renamed"},
        {"", EndKey::kReturn, {refused}, "Spare Renamed"},
        {"", EndKey::kTab, {refused}, "Spare Renamed"},
        {"", EndKey::kEscape, {}, "Spare Renamed"},
        {" ", EndKey::kReturn, {TypedNameRefusal(NamedThing::kPcb, QStringLiteral(" "), kSpaceAtEnd)}, "Spare Renamed"},
        {"Spare", EndKey::kTab, {}, "Spare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed '") + c.typed + "', " + KeyName(c.end));
        const auto filesBefore = FilesUnder(dataDir);
        PromptAnswerer boxes;
        boxes.Answer({QMessageBox::Ok});
        QPointer<QLineEdit> line = TypeInGrid(GridCell(spareId, TUutDataSource::kItemName), c.typed, c.end);
        ASSERT_TRUE(BoxesDone(boxes, c.boxes.size()));
        EXPECT_EQ(boxes.Texts(), c.boxes) << "the grid's answer to this PCB name";
        if (line && line->isVisible()) QTest::keyClick(line, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(GridCell(spareId, TUutDataSource::kItemName).data(Qt::EditRole).toString(),
                  QString::fromUtf8(c.stored));
        EXPECT_EQ(TUutDataSource(screen->Database()).FindUutId(c.stored), spareId);
        EXPECT_EQ(PcbsNamed(""), 0) << "a PCB without a name";
        EXPECT_EQ(FilesUnder(dataDir), filesBefore);
    }

    // A new PCB named, then emptied.
    PromptAnswerer boxes({QMessageBox::No});
    QTest::mouseClick(Chooser()->NavigatorTool(TfrChooser::kAppend), Qt::LeftButton);
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(line, nullptr);
    QTest::keyClicks(line, QStringLiteral("Fresh"));
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_TRUE(BoxesDone(boxes, 1));
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(AppText::kCreateDefaultDirectory)});
    // The name is stored once the window the box came from is active again.
    PumpUntil([&] { return TUutDataSource(screen->Database()).FindUutId("Fresh") > 0; }, 3000);
    const int fresh = TUutDataSource(screen->Database()).FindUutId("Fresh");
    ASSERT_GT(fresh, 0) << Rows(false);
    boxes.Clear();
    boxes.Answer({QMessageBox::Ok});
    QPointer<QLineEdit> emptied = TypeInGrid(GridCell(fresh, TUutDataSource::kItemName), QString(), EndKey::kReturn);
    ASSERT_TRUE(BoxesDone(boxes, 1));
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{refused}) << "a new PCB's name emptied";
    if (emptied && emptied->isVisible()) QTest::keyClick(emptied, Qt::Key_Escape);
    EXPECT_EQ(TUutDataSource(screen->Database()).FindUutId("Fresh"), fresh);
    EXPECT_EQ(PcbsNamed(""), 0);
}

// A new PCB whose name is typed but not yet ended, left by the page's back
// arrow or for another page: the name is stored through the rule, as
// Return stores it (the control), never a row without a name; an empty
// name is refused and keeps the page, its editor open, until Escape takes
// the new PCB back.
TEST_F(MainScreenNameTest, ANewPcbLeftOpenIsNamedByTheRuleOrTakenBack) {
    enum class Way { kReturn, kBackArrow, kOtherPage };
    const struct Case {
        const char* typed;
        Way way;
        bool stored;  // false: refused as empty, the page kept
    } cases[] = {
        {"Named First", Way::kReturn, true},
        {"Left Behind", Way::kBackArrow, true},
        {"Left For User Data", Way::kOtherPage, true},
        {"", Way::kBackArrow, false},
        {"", Way::kOtherPage, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed '") + c.typed + "', way " + std::to_string(static_cast<int>(c.way)));
        ShowChooser();
        const int pagesBefore = screen->OpenDetailPages();
        const std::string name = c.typed;
        // No default folder for a stored name; Ok to the refusal of an empty one.
        PromptAnswerer boxes({c.stored ? QMessageBox::No : QMessageBox::Ok});
        QTest::mouseClick(Chooser()->NavigatorTool(TfrChooser::kAppend), Qt::LeftButton);
        QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(line, nullptr);
        QTest::keyClicks(line, QString::fromStdString(name));
        switch (c.way) {
        case Way::kReturn: QTest::keyClick(line, Qt::Key_Return); break;
        case Way::kBackArrow: {
            auto* back = screen->findChild<QWidget*>(QStringLiteral("page%1").arg(TMainScreen::kTagChooser))
                             ->findChild<QToolButton*>(QStringLiteral("BackButton"));
            ASSERT_NE(back, nullptr);
            QTest::mouseClick(back, Qt::LeftButton);
            break;
        }
        case Way::kOtherPage: screen->ActivateTile(TMainScreen::kTagUserData); break;
        }
        ASSERT_TRUE(BoxesDone(boxes, 1));
        if (c.stored) {
            PumpUntil([&] { return PcbsNamed(name) == 1; }, 3000);
            EXPECT_EQ(PcbsNamed(""), 0) << "a PCB row without a name is left behind; rows:\n" << Rows(false);
            EXPECT_EQ(PcbsNamed(name), 1) << "the typed name is lost";
            EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(AppText::kCreateDefaultDirectory)});
            if (c.way == Way::kBackArrow) {
                EXPECT_EQ(screen->OpenDetailPages(), pagesBefore - 1);
            }
            if (c.way == Way::kOtherPage) {
                EXPECT_EQ(screen->ShownPage(), TMainScreen::kTagUserData);
            }
            continue;
        }
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{TypedNameRefusal(NamedThing::kPcb, QString(), kEmpty)});
        EXPECT_EQ(screen->ShownPage(), TMainScreen::kTagChooser) << "the page left with a refused name";
        ASSERT_FALSE(line.isNull());
        QTest::keyClick(line, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(PcbsNamed(""), 0) << "Escape leaves a PCB row without a name; rows:\n" << Rows(false);
    }
}

// A new PCB's name refused holds on every try: each way out of the page or
// the program, taken twice in a row, refuses the name again with its box and
// keeps the page, the program and the typed text, and stores no row for it;
// beside a good name, which the same way stores and leaves with.
TEST_F(MainScreenNameTest, ARefusedNewPcbNameHoldsOnEveryWayOutTriedTwice) {
    const struct Case {
        const char* name;
        Way way;
    } cases[] = {
        {"the back arrow", Way::kBackArrow},
        {"another tile", Way::kOtherTile},
        {"the Close button", Way::kCloseButton},
        {"the window system's close message", Way::kCloseMessage},
    };
    const QString refusedName = QStringLiteral("x*y");
    const std::string goodName = "Good Board";
    const auto leave = [this](Way way) { Leave(way, TMainScreen::kTagChooser); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool ends = c.way == Way::kCloseButton || c.way == Way::kCloseMessage;
        ShowChooser();
        const int pagesBefore = screen->OpenDetailPages();
        QTest::mouseClick(Chooser()->NavigatorTool(TfrChooser::kAppend), Qt::LeftButton);
        QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(line, nullptr);
        QTest::keyClicks(line, refusedName);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE("try " + std::to_string(attempt));
            screen->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
            PromptAnswerer boxes({QMessageBox::Ok});
            leave(c.way);
            ASSERT_TRUE(BoxesDone(boxes, 1));
            EXPECT_EQ(boxes.Texts(), std::vector<QString>{TypedNameRefusal(NamedThing::kPcb, refusedName, kCharacter)})
                << "the refused name is not refused again";
            EXPECT_TRUE(exitCodes.empty()) << "the program ended with a refused name being typed";
            EXPECT_EQ(screen->ShownPage(), TMainScreen::kTagChooser) << "the page left";
            EXPECT_EQ(screen->OpenDetailPages(), pagesBefore);
            ASSERT_FALSE(line.isNull()) << "the editor of the refused name closed";
            EXPECT_TRUE(line->isVisible());
            EXPECT_EQ(line->text(), refusedName);
            EXPECT_EQ(PcbsNamed(refusedName.toStdString()), 0);
            // What the database holds now is what a crash would leave.
            EXPECT_EQ(PcbsNamed(""), 0) << "a PCB row without a name is stored; rows:\n" << Rows(false);
        }
        // The control: the same way with a good name stores it and leaves.
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, QString::fromStdString(goodName));
        PromptAnswerer boxes({QMessageBox::No});  // no default folder
        leave(c.way);
        ASSERT_TRUE(BoxesDone(boxes, 1));
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(AppText::kCreateDefaultDirectory)});
        EXPECT_EQ(PcbsNamed(goodName), 1) << Rows(false);
        EXPECT_EQ(PcbsNamed(""), 0) << Rows(false);
        if (ends) {
            EXPECT_EQ(exitCodes, std::vector<int>{0}) << "the program ends with a good name";
            Reopen();
        } else {
            EXPECT_NE(screen->ShownPage(), TMainScreen::kTagChooser) << "the page is left with a good name";
        }
        Exec("DELETE FROM testsuite WHERE uut IN (SELECT id FROM uut WHERE name = '" + goodName + "')");
        Exec("DELETE FROM uut WHERE name = '" + goodName + "'");
        Chooser()->UutModel().Reload();
    }
}

// A PCB row without a name that an older program left when it ended while a
// new PCB was named is gone at the next start, from the grid and the
// database; the named PCBs beside it stay.
TEST_F(MainScreenNameTest, AnUnnamedPcbLeftByAnOlderProgramIsGoneAtTheNextStart) {
    TUutDataSource(screen->Database()).AppendRecord();
    ASSERT_EQ(PcbsNamed(""), 1);
    screen.reset();
    Reopen();
    EXPECT_EQ(PcbsNamed(""), 0) << Rows(false);
    EXPECT_EQ(Chooser()->UutModel().rowCount(), 2);
    EXPECT_GE(Chooser()->UutModel().RowOfUut(uutId), 0);
    EXPECT_GE(Chooser()->UutModel().RowOfUut(spareId), 0);
}

// An emptied script folder field is asked about, not refused: a PCB may
// have no script folder yet. No keeps the folder, Yes stores none, and an
// export of that PCB then refuses it with its reason instead of leaving its
// scripts out; beside a folder name breaking the rule, refused at once.
TEST_F(MainScreenNameTest, AnEmptiedScriptFolderIsAskedAboutAndItsExportRefused) {
    ShowChooser();
    const QString askEmpty = Text(AppText::kLeaveEmpty);
    const struct Case {
        const char* typed;
        QMessageBox::StandardButton answer;
        QString box;
        const char* stored;  // the folder the PCB keeps or takes
    } cases[] = {
        {"a:b", QMessageBox::Ok, TypedNameRefusal(NamedThing::kScriptDirectory, QStringLiteral("a:b"), kCharacter),
         "Spare"},
        {"", QMessageBox::No, askEmpty, "Spare"},
        {"", QMessageBox::Yes, askEmpty, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("folder typed '") + c.typed + "', answered " + std::to_string(c.answer));
        const auto filesBefore = FilesUnder(dataDir);
        PromptAnswerer boxes({c.answer});
        QPointer<QLineEdit> line =
            TypeInGrid(GridCell(spareId, TUutDataSource::kItemDirectory), c.typed, EndKey::kReturn);
        ASSERT_TRUE(BoxesDone(boxes, 1));
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{c.box}) << "the script folder field's answer";
        if (line && line->isVisible()) QTest::keyClick(line, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(GridCell(spareId, TUutDataSource::kItemDirectory).data(Qt::EditRole).toString(),
                  QString::fromUtf8(c.stored));
        EXPECT_EQ(FilesUnder(dataDir), filesBefore) << "a folder left empty is no folder removed";
    }

    PromptAnswerer boxes({QMessageBox::Ok});
    EXPECT_FALSE(TPcbExport(screen->Database(), (dataDir / "PCBs").string()).Run(spareId, [&](const std::string& name) {
        return (dataDir / name).string();
    }));
    ASSERT_TRUE(BoxesDone(boxes, 1));
    const QString why = NamedRefusal(NamedThing::kScriptDirectory, QString(), kEmpty);
    EXPECT_EQ(
        boxes.Texts(),
        std::vector<QString>{QString::fromUtf8(AppStrings().Format(AppText::kExportRefused, why.toUtf8().constData()))})
        << "an export of a PCB without a script folder";
    EXPECT_FALSE(fs::exists(dataDir / "Spare.zip"));
}

// A box shows within the screen's available area, however long the path
// it names: an export whose folder cannot be written names the file. A
// long folder path (4,000 characters) is shortened in its middle, beside a
// short one that fits as it is.
class MainScreenBoxSizeTest : public MainScreenNameTest {
protected:
    // The export of the spare PCB, stored with `directory`; the first box's frame and the screen's area.
    std::pair<QRect, QRect> ExportBox(const std::string& directory) {
        TUutDataSource(screen->Database()).SetValue(spareId, TUutDataSource::kItemDirectory, directory);
        QRect frame;
        QRect area;
        PromptAnswerer boxes({{QMessageBox::Ok, [&] {
                                   QWidget* box = QApplication::activeModalWidget();
                                   if (box == nullptr) return;
                                   frame = box->frameGeometry();
                                   area = box->screen()->availableGeometry();
                               }}});
        TPcbExport(screen->Database(), (dataDir / "PCBs").string()).Run(spareId, [&](const std::string& suggested) {
            return (dataDir / suggested).string();
        });
        EXPECT_TRUE(BoxesDone(boxes, 1));
        EXPECT_EQ(boxes.Texts().size(), 1u);
        if (!boxes.Texts().empty()) {
            EXPECT_TRUE(boxes.Texts().front().startsWith(Text(AppText::kExportFailed).left(10)))
                << boxes.Texts().front().left(80).toStdString();
        }
        return {frame, area};
    }
};

// A folder under a plain file: it can be neither made nor written.
std::string MissingFolder(const fs::path& root, int parts) {
    std::ofstream(root / "blocker") << "a file, not a folder";
    fs::path path = root / "blocker";
    for (int i = 0; i < parts; ++i) path /= std::string(200, static_cast<char>('a' + i % 26));
    return path.string();
}

TEST_F(MainScreenBoxSizeTest, AnExportFailureNamingAShortFolderFitsTheScreen) {
    const auto [frame, area] = ExportBox(MissingFolder(dataDir, 1));
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_TRUE(area.contains(frame)) << "box " << frame.width() << "x" << frame.height() << " on a screen of "
                                      << area.width() << "x" << area.height();
}

TEST_F(MainScreenBoxSizeTest, AnExportFailureNamingALongFolderFitsTheScreen) {
    const auto [frame, area] = ExportBox(MissingFolder(dataDir, 20));
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_LE(frame.width(), area.width()) << "the box is wider than the screen";
    EXPECT_LE(frame.height(), area.height()) << "box " << frame.width() << "x" << frame.height()
                                             << " is taller than the screen's " << area.width() << "x" << area.height();
}

// A name typed and not yet ended, in the script tree (a script's name) or the
// PCB grid (a PCB's name, its script folder), holds while it is refused: each
// way out of the page or the program, taken twice in a row, refuses it again
// with the name quoted and keeps the page and the program, storing nothing;
// beside a good name, which the same way stores and leaves with.
class MainScreenTypedNameTest : public MainScreenNameTest {
protected:
    // A stored script's name, a new entry's (the tree's Append), a PCB's name and its script folder.
    enum class Field { kScriptName, kNewScriptName, kPcbName, kPcbFolder };

    // The field's editor opened as a person opens it, the text typed, the edit not ended.
    QPointer<QLineEdit> OpenAndType(Field field, const QString& typed) {
        if (field == Field::kPcbName || field == Field::kPcbFolder) {
            ShowChooser();
            return TypeInGridCell(GridCell(spareId, field == Field::kPcbName ? TUutDataSource::kItemName
                                                                             : TUutDataSource::kItemDirectory),
                                  typed);
        }
        OneStoredScript("Supplies");
        QTreeWidget* tree = Suite()->Tree();
        if (field == Field::kNewScriptName) {
            // The stored script's row selected makes Append usable.
            tree->clearSelection();
            tree->setCurrentItem(Entry(), 1);
            Entry()->setSelected(true);
            QTest::mouseClick(Suite()->findChild<QToolButton*>(QStringLiteral("Append")), Qt::LeftButton);
            EXPECT_EQ(Suite()->ScriptsRoot()->childCount(), 2) << "Append adds an entry";
        }
        return TypeInTree(Suite()->ScriptsRoot()->child(Suite()->ScriptsRoot()->childCount() - 1), typed);
    }

    static int PageOf(Field field) {
        return field == Field::kPcbName || field == Field::kPcbFolder ? TMainScreen::kTagChooser
                                                                      : TMainScreen::kTagEditor;
    }

    static QString Refusal(Field field, const QString& typed, NameFault fault) {
        switch (field) {
        case Field::kScriptName:
        case Field::kNewScriptName: return TypedNameRefusal(NamedThing::kScript, typed, fault);
        case Field::kPcbName: return TypedNameRefusal(NamedThing::kPcb, typed, fault);
        case Field::kPcbFolder: return TypedNameRefusal(NamedThing::kScriptDirectory, typed, fault);
        }
        return {};
    }
};

TEST_F(MainScreenTypedNameTest, ARefusedTypedNameHoldsOnEveryWayOutTriedTwice) {
    const struct Case {
        Field field;
        const char* typed;
        NameFault fault;
    } refused[] = {
        {Field::kScriptName, "a:b", kCharacter},
        {Field::kScriptName, "abc ", kSpaceAtEnd},
        {Field::kScriptName, "..", kReserved},
        {Field::kScriptName, ".tdl", kEmpty},
        {Field::kNewScriptName, "a:b", kCharacter},
        {Field::kNewScriptName, "   ", kSpaceAtEnd},
        {Field::kScriptName, k252Three.c_str(), kTooLong},
        {Field::kPcbName, k252Two.c_str(), kTooLong},
        {Field::kPcbFolder, "abc ", kSpaceAtEnd},
        {Field::kPcbName, "", kEmpty},
        {Field::kPcbName, "abc ", kSpaceAtEnd},
        {Field::kPcbName, "   ", kSpaceAtEnd},
        {Field::kPcbFolder, "a:b", kCharacter},
        {Field::kPcbFolder, "..", kReserved},
    };
    for (const Case& c : refused) {
        for (const Way way : {Way::kBackArrow, Way::kOtherTile, Way::kCloseButton, Way::kCloseMessage}) {
            const QString typed = QString::fromUtf8(c.typed);
            SCOPED_TRACE("field " + std::to_string(static_cast<int>(c.field)) + ", typed '" + c.typed + "', way " +
                         std::to_string(static_cast<int>(way)));
            QPointer<QLineEdit> line = OpenAndType(c.field, typed);
            ASSERT_FALSE(line.isNull());
            const int pagesBefore = screen->OpenDetailPages();
            const std::string rowsBefore = Rows();
            const auto filesBefore = FilesUnder(dataDir);
            for (int attempt = 1; attempt <= 2; ++attempt) {
                SCOPED_TRACE("try " + std::to_string(attempt));
                screen->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
                PromptAnswerer boxes({QMessageBox::Ok});
                Leave(way, PageOf(c.field));
                const bool boxed = BoxesDone(boxes, 1);
                EXPECT_TRUE(boxed && boxes.Texts() == std::vector<QString>{Refusal(c.field, typed, c.fault)})
                    << "the refused name is not refused again; boxes: "
                    << (boxes.Texts().empty() ? std::string("none") : boxes.Texts().front().toStdString());
                EXPECT_TRUE(exitCodes.empty()) << "the program ended with a refused name being typed";
                EXPECT_EQ(screen->ShownPage(), PageOf(c.field)) << "the page left";
                EXPECT_EQ(screen->OpenDetailPages(), pagesBefore);
                EXPECT_EQ(Rows(), rowsBefore) << "a refused name stored";
                EXPECT_EQ(FilesUnder(dataDir), filesBefore);
                if (!exitCodes.empty()) {
                    Reopen();
                    break;
                }
            }
            if (line && line->isVisible()) QTest::keyClick(line, Qt::Key_Escape);
            QCoreApplication::processEvents();
            if (screen->ShownPage() != PageOf(c.field)) Reopen();
        }
    }
}

// The control: the same ways with a good value store it and leave the page
// or end the program, after the questions a taken value asks.
TEST_F(MainScreenTypedNameTest, AGoodTypedNameIsStoredByEveryWayOut) {
    const struct Case {
        Field field;
        const char* typed;
        std::vector<QString> boxes;  // answered Yes, No for a new default folder
    } good[] = {
        {Field::kScriptName, "Good", {Text(AppText::kAskRename)}},
        {Field::kNewScriptName, "Fresh", {}},
        {Field::kPcbName, "Spare Renamed", {}},
        {Field::kPcbFolder, "Spare", {}},
    };
    for (const Case& c : good) {
        for (const Way way : {Way::kBackArrow, Way::kOtherTile, Way::kCloseButton, Way::kCloseMessage}) {
            SCOPED_TRACE("field " + std::to_string(static_cast<int>(c.field)) + ", typed '" + c.typed + "', way " +
                         std::to_string(static_cast<int>(way)));
            const bool ends = way == Way::kCloseButton || way == Way::kCloseMessage;
            QPointer<QLineEdit> line = OpenAndType(c.field, QString::fromUtf8(c.typed));
            ASSERT_FALSE(line.isNull());
            screen->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
            PromptAnswerer boxes({QMessageBox::Yes});
            Leave(way, PageOf(c.field));
            ASSERT_TRUE(BoxesDone(boxes, c.boxes.size()));
            EXPECT_EQ(boxes.Texts(), c.boxes);
            if (ends) {
                EXPECT_EQ(exitCodes, std::vector<int>{0}) << "the program ends with a good name";
            } else {
                EXPECT_NE(screen->ShownPage(), PageOf(c.field)) << "the page is left with a good name";
            }
            if (c.field == Field::kScriptName) {
                EXPECT_TRUE(fs::exists(pcb / "Good.tdl"));
                EXPECT_FALSE(fs::exists(pcb / "Supplies.tdl"));
            } else if (c.field == Field::kNewScriptName) {
                EXPECT_NE(Rows().find(std::string("|") + c.typed + "|"), std::string::npos) << Rows();
            } else {
                const int item =
                    c.field == Field::kPcbName ? TUutDataSource::kItemName : TUutDataSource::kItemDirectory;
                EXPECT_EQ(TUutDataSource(screen->Database()).GetValue(spareId, item), TCellValue(std::string(c.typed)));
            }
            if (ends) Reopen();
        }
    }
}

// The lines of a script file as the editor reads them; none for a missing file.
std::optional<std::vector<std::string>> ScriptFileLines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// What a person typed into a script lands in the file the script has when
// Save is clicked, whatever moved it meanwhile: the entry renamed in the
// tree, another PCB chosen, the entry deleted, the PCB's folder moved, the
// PCB renamed. Every question is answered in its real box; each path once
// with an unsaved edit kept and once without one (or discarded on Yes).
TEST_F(MainScreenGuardTest, AnEditLandsInTheFileItsScriptHasWhenSaved) {
    namespace fs = std::filesystem;
    enum class Path { kRenameEntry, kOtherPcb, kDeleteEntry, kMoveFolder, kRenamePcb };
    const fs::path pcbs = dataDir / "PCBs";
    const std::vector<std::string> original = {"LOG \"one\";", "LOG \"two\";", "LOG \"three\";", "LOG \"four\";"};
    const std::vector<std::string> edited = {"LOG \"one\";", "LOG \"two\";", "LOG \"four\";"};
    TUutDataSource uuts(screen->Database());
    for (const char* name : {"DemoBoard", "Other PCB"}) AddPcbRow(name);
    const auto exec = [&](const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(screen->Database(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    };
    const QString reload = QString::fromUtf8(AppStrings().Text(AppText::kReloadModified));
    const QString discard = QString::fromUtf8(AppStrings().Text(AppText::kDiscardScriptChanges));
    const QString askRename = QString::fromUtf8(AppStrings().Text(AppText::kAskRename));
    const QString askDelete = QString::fromUtf8(AppStrings().Text(AppText::kAskDelete));
    const QString moveFolder = QString::fromUtf8(AppStrings().Text(AppText::kRenameOriginalDirectory));
    const struct Case {
        const char* label;
        Path path;
        bool unsaved;
        std::deque<MessageBoxAnswerer::Reply> answers;
        std::vector<QString> boxes;
        fs::path saved;  // where the script's lines are after Save; nowhere else
        bool kept;       // the editor still holds the script
    } cases[] = {
        {"entry renamed, unsaved",
         Path::kRenameEntry,
         true,
         {QMessageBox::No, QMessageBox::Yes},
         {reload, askRename},
         pcbs / "DemoBoard" / "Ref3.tdl",
         true},
        {"entry renamed, saved",
         Path::kRenameEntry,
         false,
         {QMessageBox::Yes},
         {askRename},
         pcbs / "DemoBoard" / "Ref3.tdl",
         true},
        {"other PCB, kept",
         Path::kOtherPcb,
         true,
         {QMessageBox::No},
         {discard},
         pcbs / "DemoBoard" / "Reference.tdl",
         true},
        {"other PCB, discarded",
         Path::kOtherPcb,
         true,
         {QMessageBox::Yes},
         {discard},
         pcbs / "DemoBoard" / "Reference.tdl",
         false},
        {"entry deleted, unsaved",
         Path::kDeleteEntry,
         true,
         {QMessageBox::Yes},
         {askDelete},
         pcbs / "DemoBoard" / "Reference.tdl",
         true},
        {"entry deleted, saved",
         Path::kDeleteEntry,
         false,
         {QMessageBox::Yes},
         {askDelete},
         pcbs / "DemoBoard" / "Reference.tdl",
         true},
        {"folder moved, unsaved",
         Path::kMoveFolder,
         true,
         {QMessageBox::Yes},
         {moveFolder},
         pcbs / "Moved" / "Reference.tdl",
         true},
        {"folder moved, saved",
         Path::kMoveFolder,
         false,
         {QMessageBox::Yes},
         {moveFolder},
         pcbs / "Moved" / "Reference.tdl",
         true},
        {"PCB renamed, kept",
         Path::kRenamePcb,
         true,
         {QMessageBox::No},
         {discard},
         pcbs / "DemoBoard" / "Reference.tdl",
         true},
        {"PCB renamed, discarded",
         Path::kRenamePcb,
         true,
         {QMessageBox::Yes},
         {discard},
         pcbs / "DemoBoard" / "Reference.tdl",
         false},
    };
    TfrRunAndDebug* frame = screen->RunAndDebugFrame();
    TfrTestSuite* suite = frame->TestSuite();
    QTreeWidget* tree = suite->Tree();
    TfrScriptEditor* editor = frame->ScriptEditor();
    TfrChooser* chooser = screen->ChooserFrame();
    chooser->UutModel().Reload();  // the rows written above
    const auto entry = [&] { return suite->ScriptsRoot()->child(0); };
    const auto clickEntry = [&] {
        tree->scrollToItem(entry());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(tree->columnViewportPosition(1) + 8, tree->visualItemRect(entry()).center().y()));
    };
    const auto typeInto = [](QWidget* view, const QString& typed) {
        QTest::keyClick(view, Qt::Key_F2);
        QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
    };
    const auto activate = [&] {
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    };
    const auto focusPcb = [&](const char* name) {
        const int row = chooser->UutModel().RowOfUut(uuts.FindUutId(name));
        chooser->UutGrid()->setCurrentIndex(chooser->UutModel().index(row, TUutDataSource::kItemName));
    };
    // Types into a cell of DemoBoard's row in the PCB manager.
    const auto editPcbCell = [&](int column, const QString& typed) {
        QTest::mouseClick(CurrentPageBack(), Qt::LeftButton);
        ClickTile(TMainScreen::kTagChooser);
        activate();
        chooser->NavigatorTool(TfrChooser::kEdit)->click();
        const int row = chooser->UutModel().RowOfUut(uuts.FindUutId("DemoBoard"));
        chooser->UutGrid()->setCurrentIndex(chooser->UutModel().index(row, column));
        chooser->UutGrid()->setFocus();
        typeInto(chooser->UutGrid(), typed);
    };
    QToolBar* runBar = frame->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    FakeEngine engine;
    struct Unbind {
        TTestExecution& execution;
        ~Unbind() { execution.SetCalvex(nullptr); }
    } unbind{frame->Execution()};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(pcbs);
        fs::create_directories(pcbs / "DemoBoard");
        fs::create_directories(pcbs / "Other PCB");
        {
            std::ofstream out(pcbs / "DemoBoard" / "Reference.tdl", std::ios::binary);
            for (const std::string& line : original) out << line << "\r\n";
        }
        exec("UPDATE uut SET name = 'DemoBoard' WHERE name = 'Board2'");
        exec("UPDATE testsuite SET directory = 'DemoBoard' WHERE directory = 'Moved'");
        exec("DELETE FROM script WHERE line >= 0");
        exec(
            "INSERT INTO script (name, description, line, enabled, testsuite) SELECT 'Reference', 'Reference', 1, "
            "1, t.id FROM testsuite t, uut u WHERE t.uut = u.id AND u.name = 'DemoBoard'");
        chooser->UutModel().Reload();
        // The PCB manager's focus makes DemoBoard the PCB the screens work on.
        if (screen->ShownPage() != 0) QTest::mouseClick(CurrentPageBack(), Qt::LeftButton);
        ClickTile(TMainScreen::kTagChooser);
        focusPcb("Other PCB");
        focusPcb("DemoBoard");
        QTest::mouseClick(CurrentPageBack(), Qt::LeftButton);
        ClickTile(TMainScreen::kTagEditor);
        activate();
        ASSERT_EQ(editor->FileName(), QString());
        clickEntry();
        ASSERT_EQ(editor->FileName(), QString::fromStdString((pcbs / "DemoBoard" / "Reference.tdl").string()));
        if (c.unsaved) {
            const QModelIndex third = editor->ScriptGrid->model()->index(2, 2);
            QTest::mouseClick(editor->ScriptGrid->viewport(), Qt::LeftButton, {},
                              editor->ScriptGrid->visualRect(third).center());
            QTest::mouseClick(editor->ToolBar->widgetForAction(editor->acDelete), Qt::LeftButton);
            ASSERT_TRUE(editor->Modified());
        }

        PromptAnswerer boxes;
        boxes.Answer(c.answers);
        switch (c.path) {
        case Path::kRenameEntry:
            activate();
            if (c.unsaved) {
                // A click on the open entry asks to reload, then opens its name for typing.
                clickEntry();
                ASSERT_TRUE(PumpUntil([&] {
                    return QApplication::focusWidget() &&
                           QApplication::focusWidget()->objectName() == QStringLiteral("NameButtonEditor");
                }));
                auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                line->selectAll();
                QTest::keyClicks(line, QStringLiteral("Ref3"));
                QTest::keyClick(line, Qt::Key_Return);
                break;
            }
            tree->setFocus();
            tree->clearSelection();
            tree->setCurrentItem(entry(), 1);
            entry()->setSelected(true);
            typeInto(tree, QStringLiteral("Ref3"));
            break;
        case Path::kOtherPcb:
            QTest::mouseClick(CurrentPageBack(), Qt::LeftButton);
            ClickTile(TMainScreen::kTagChooser);
            focusPcb("Other PCB");
            break;
        case Path::kDeleteEntry:
            tree->setCurrentItem(entry(), 1);
            QTest::mouseClick(suite->findChild<QToolButton*>(QStringLiteral("Delete")), Qt::LeftButton);
            break;
        case Path::kMoveFolder: editPcbCell(TUutDataSource::kItemDirectory, QStringLiteral("Moved")); break;
        case Path::kRenamePcb: editPcbCell(TUutDataSource::kItemName, QStringLiteral("Board2")); break;
        }
        ASSERT_TRUE(PumpUntil(
            [&] { return boxes.Texts().size() >= c.boxes.size() && QApplication::activeModalWidget() == nullptr; }));
        EXPECT_EQ(boxes.Texts(), c.boxes);

        if (screen->ShownPage() != TMainScreen::kTagEditor) {
            QTest::mouseClick(CurrentPageBack(), Qt::LeftButton);
            ClickTile(TMainScreen::kTagEditor);
        }
        EXPECT_EQ(editor->FileName(), c.kept ? QString::fromStdString(c.saved.string()) : QString());
        EXPECT_EQ(editor->Modified(), c.unsaved && c.kept);
        EXPECT_EQ(editor->acSave->isEnabled(), c.unsaved && c.kept);
        if (editor->acSave->isEnabled())
            QTest::mouseClick(editor->ToolBar->widgetForAction(editor->acSave), Qt::LeftButton);
        EXPECT_EQ(boxes.Texts().size(), c.boxes.size()) << "Save asks nothing";
        EXPECT_FALSE(editor->Modified());

        // The lines are in the file the script has, and nowhere else.
        EXPECT_EQ(ScriptFileLines(c.saved), c.unsaved && c.kept ? edited : original);
        for (const fs::path& other : {pcbs / "DemoBoard" / "Reference.tdl", pcbs / "DemoBoard" / "Ref3.tdl",
                                      pcbs / "Moved" / "Reference.tdl", pcbs / "Other PCB" / "Reference.tdl"}) {
            if (other != c.saved) {
                EXPECT_FALSE(fs::exists(other)) << other;
            }
        }
        if (c.path != Path::kRenameEntry) continue;
        // The next run runs the renamed file, with what was saved.
        frame->Execution().SetCalvex(&engine);
        engine.runs.clear();
        ASSERT_TRUE(frame->acRun->isEnabled()) << frame->CanRunReason().toStdString();
        QTest::mouseClick(runBar->widgetForAction(frame->acRun), Qt::LeftButton);
        ASSERT_EQ(engine.runs.size(), 1u);
        EXPECT_EQ(engine.runs[0].tests, std::vector<QString>{QString::fromStdString(c.saved.string())});
        frame->Execution().OnSessionFinished(VelPassed, 1);
        frame->Execution().SetCalvex(nullptr);
    }
}

// On the test screen the mouse resting on (i) tells why no test can run,
// and on the Abort button what it does.
TEST_F(MainScreenGuardTest, InfoAndAbortShowTheirHints) {
    TfrRunAndDebug* frame = screen->RunAndDebugFrame();
    screen->SetActivePcb(QStringLiteral("Test Head T1"), QString::fromStdString(dataDir.string()), false);
    ClickTile(TMainScreen::kTagTest);
    auto* toolBar = frame->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    QWidget* info = toolBar->widgetForAction(frame->acInfo);
    QWidget* abort = toolBar->widgetForAction(frame->acAbort);
    ASSERT_TRUE(info->isVisible());
    ASSERT_TRUE(abort->isVisible());
    EXPECT_EQ(HintShownOver(info), frame->CanRunReason());
    EXPECT_TRUE(HintShownOver(info).startsWith(QStringLiteral("Reasons why no test can be run:")))
        << HintShownOver(info).toStdString();
    EXPECT_EQ(HintShownOver(abort), QStringLiteral("Abort the currently running test"));

    // With a test running Abort is on and still says what it does.
    FakeEngine engine;
    struct Unbind {
        TTestExecution& execution;
        ~Unbind() { execution.SetCalvex(nullptr); }
    } unbind{frame->Execution()};
    frame->Execution().SetCalvex(&engine);
    QTest::mouseClick(toolBar->widgetForAction(frame->acRun), Qt::LeftButton);
    ASSERT_TRUE(frame->TestRunning());
    EXPECT_EQ(HintShownOver(abort), QStringLiteral("Abort the currently running test"));
}

}  // namespace
