// The demo installation end to end: scripts/setup-demo.sh makes it,
// scripts/start-demo-sim.sh starts the simulated test head T1 on a
// pseudo-terminal and names its converter as that device, and the program's run screen runs the
// demo suite on it: lights, verdicts, the log window and the log file, a
// re-run of the failed script, and pictures of both screens after the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTreeWidget>
#include <cstdlib>
#include <deque>
#include <memory>

#include "ButtonIconsDesktop.h"
#include "DemoInstallation.h"
#include "MessageBoxAnswerer.h"
#include "PumpEvents.h"
#include "QStringPrinter.h"
#include "RecordingPromptService.h"
#include "ScopedEnvironment.h"
#include "Screenshot.h"
#include "TestDatabase.h"
#include "editor/ScriptEditorFrame.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "sessions/IoFramePanel.h"
#include "sessions/LogWindow.h"
#include "sessions/RunAndDebugFrame.h"
#include "sessions/StatusLedFrame.h"
#include "sessions/TestSuiteFrame.h"
#include "shell/Main.h"
#include "shell/StartUp.h"
#include "station/Station.h"
#include "tools/model/SelfTestScript.h"

namespace {

constexpr int kSessionMs = 60000;

class DemoSuiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(installation.Start(folder.Path()));
        demo = installation.Path();

        TStartUp startUp(QStringLiteral("/opt/ordwin"));
        ASSERT_TRUE(startUp.Run());
        screen = std::make_unique<TMainScreen>(startUp);
        screen->resize(1280, 800);
        frame = screen->RunAndDebugFrame();
        Activate();
    }
    void TearDown() override {
        screen->Station().CloseEngine();
        screen.reset();
        installation.Stop();
    }

    // What the PCB manager does when the demo PCB is activated with test
    // head T1 on its converter VEL5001.
    void Activate() {
        screen->SetActivePcb(QStringLiteral("DemoBoard"), QStringLiteral("DemoBoard"), false);
        TesterConfigEntry configuration[2] = {};
        platform::CopyTerminated(configuration[0].name, 100, u"5001");
        platform::CopyTerminated(configuration[0].address, 100, u"VEL5001");
        configuration[0].connectionKind = ConnectionFtdiUsb;
        configuration[0].boardType = 8;
        screen->Station().OpenEngine(configuration, {});
    }

    void RunSession() {
        ASSERT_TRUE(PumpUntil([this] { return frame->acRun->isEnabled(); }, 10000))
            << frame->CanRunReason().toStdString();
        frame->acRunExecute();
        ASSERT_TRUE(frame->Execution().Running());
        ASSERT_TRUE(PumpUntil([this] { return !frame->Execution().Running(); }, kSessionMs));
        frame->LogWindow()->Flush();
    }

    std::vector<int> Images() {
        std::vector<int> images;
        QTreeWidgetItem* scripts = frame->TestSuite()->ScriptsRoot();
        for (int i = 0; i < scripts->childCount(); ++i) images.push_back(TfrTestSuite::StateImageOf(scripts->child(i)));
        return images;
    }
    QString LogText() { return frame->Log().Lines().join(QLatin1Char('\n')); }
    QByteArray LogFile() {
        QFile file(QString::fromStdString((demo / "data/Log/DemoBoard.log").string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    RecordingPromptService prompts;
    TestFolder folder;
    ScopedEnvironment runtimeDir{"XDG_RUNTIME_DIR", folder.Path().string()};
    DemoInstallation installation;
    std::filesystem::path demo;
    std::unique_ptr<TMainScreen> screen;
    TfrRunAndDebug* frame = nullptr;
};

TEST_F(DemoSuiteTest, RunsTheSuiteOnTheSimulatedBoard) {
    screen->ActivateTile(TMainScreen::kTagTest);
    RunSession();
    EXPECT_EQ(frame->RunState(), TTestExecution::kFailed) << LogText().toStdString();
    EXPECT_EQ(Images(), (std::vector<int>{TfrTestSuite::kImagePassed, TfrTestSuite::kImagePassed,
                                          TfrTestSuite::kImagePassed, TfrTestSuite::kImageFailed}));
    const QString log = LogText();
    for (const char* expected :
         {"[Info   ] ==== Supplies.tdl ====", "[Info   ] Switching the supply on", "          ***    PASSED    ***",
          "[Info   ] ==== Reference.tdl ====", "[Failure] Test on analog input failed (actual value: 0)",
          "          ***    FAILED    ***", "[Verdict] ====              One or more tests FAILED              ===="})
        EXPECT_TRUE(log.contains(QString::fromUtf8(expected))) << expected << "\n" << log.toStdString();
    const QByteArray file = LogFile();
    EXPECT_EQ(file, (frame->Log().Lines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8())
        << "the log file holds what the window shows";
    SaveScreenshot(*screen, "test-screen.png");

    EXPECT_FALSE(log.contains(QStringLiteral("TEST_ANALOG["))) << "statement lines are debug records";

    // The edit and debug screen with its debug records shown re-runs the
    // failed script.
    screen->ActivateTile(TMainScreen::kTagEditor);
    screen->show();
    // The head's real-time I/O under the script tree.
    const QTreeWidget* ioTree = frame->IoFramePanel()->findChild<QTreeWidget*>(QStringLiteral("TreeList"));
    ASSERT_NE(ioTree, nullptr);
    EXPECT_TRUE(ioTree->isVisible());
    EXPECT_EQ(ioTree->topLevelItem(0)->text(0), QStringLiteral("Test Head"));
    EXPECT_FALSE(frame->IoFramePanel()->Caption()->isVisible());
    frame->acShowDebug->setChecked(true);
    frame->OpenScriptInEditor(QStringLiteral("Reference.tdl"));
    EXPECT_TRUE(frame->ScriptEditor()->FileName().endsWith(QStringLiteral("/DemoBoard/Reference.tdl")));
    prompts.answers = {PromptService::Answer::Yes};
    RunSession();
    EXPECT_TRUE(LogText().contains(QStringLiteral("[Debug  ] ")) &&
                LogText().contains(QStringLiteral("TEST_ANALOG[104]")))
        << LogText().toStdString();
    SaveScreenshot(*screen, "edit-debug-screen.png");
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, QStringLiteral("Run failed tests only?"));
    EXPECT_FALSE(LogText().contains(QStringLiteral("==== Supplies.tdl ===="))) << "only the failed script runs";
    EXPECT_TRUE(LogText().contains(QStringLiteral("==== Reference.tdl ====")));
    EXPECT_TRUE(LogFile().startsWith(file)) << "a re-run appends to the log file";
    EXPECT_GT(LogFile().size(), file.size());
}

// What a run keeps is bounded: every run after a failed one asks "Run
// failed tests only?" in a real box, on a desktop that puts icons on the
// box's buttons. Each box draws the pictures the first one drew, so Qt's
// pixmap cache holds one set however many runs there were; a box with
// pictures of its own left them there, about 2 kB a run. Beside it, one
// box's buttons carry different pictures, so equal keys are the same icon.
TEST_F(DemoSuiteTest, RunsKeepNoPicturesOfTheirBoxes) {
    constexpr int kBoxes = 3;
    ButtonIconsDesktop desktop;
    PromptService::SetCurrent(nullptr);  // the program's own boxes
    struct Pictures {
        qint64 yes = 0;
        qint64 no = 0;
        qint64 question = 0;
    };
    std::vector<Pictures> seen;
    const auto note = [&seen] {
        const auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        seen.push_back({box->button(QMessageBox::Yes)->icon().cacheKey(),
                        box->button(QMessageBox::No)->icon().cacheKey(), box->iconPixmap().cacheKey()});
    };
    std::deque<MessageBoxAnswerer::Reply> replies;
    for (int i = 0; i < kBoxes; ++i) replies.emplace_back(QMessageBox::No, note);
    MessageBoxAnswerer answerer(replies);
    screen->ActivateTile(TMainScreen::kTagTest);
    for (int run = 0; run <= kBoxes; ++run) {
        RunSession();
        if (HasFatalFailure()) return;
        ASSERT_EQ(frame->RunState(), TTestExecution::kFailed) << LogText().toStdString();
    }
    ASSERT_EQ(answerer.Texts(), std::vector<QString>(kBoxes, QStringLiteral("Run failed tests only?")));
    ASSERT_EQ(seen.size(), static_cast<size_t>(kBoxes));
    EXPECT_NE(seen[0].yes, seen[0].no) << "one box's buttons show different pictures";
    for (int box = 1; box < kBoxes; ++box) {
        EXPECT_EQ(seen[box].yes, seen[0].yes) << "a run's box brought pictures of its own: Yes, box " << box + 1;
        EXPECT_EQ(seen[box].no, seen[0].no) << "a run's box brought pictures of its own: No, box " << box + 1;
        EXPECT_EQ(seen[box].question, seen[0].question)
            << "a run's box brought pictures of its own: question mark, box " << box + 1;
    }
}

// The keys file is the program's only, in a new installation and in one
// that an earlier setup left readable by everyone.
TEST(DemoSetup, InstallsTheKeysFileForItsOwnerOnly) {
    namespace fs = std::filesystem;
    TestFolder folder;
    const fs::path keys = folder.Path() / "demo/etc/Marnox/Keys.ini";
    const std::string setup = "ENCIPHER=" ENCIPHER_PROGRAM " " ORDWIN_SOURCE_DIR "/scripts/setup-demo.sh " +
                              (folder.Path() / "demo").string() + " > /dev/null";
    for (const char* installation : {"new", "made readable by everyone"}) {
        ASSERT_EQ(std::system(setup.c_str()), 0) << installation;
        EXPECT_EQ(fs::status(keys).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << installation;
        fs::permissions(
            keys, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    }
}

// The demo's self-test scripts decipher, with the keys the setup wrote,
// to the plain scripts they were made from.
TEST_F(DemoSuiteTest, TheSetupWritesTheEncipheredSelfTestScripts) {
    const std::filesystem::path folder = tools::SelfTestFolder((demo / "data").string());
    for (int head = 1; head <= 3; ++head) {
        SCOPED_TRACE(head);
        ASSERT_TRUE(tools::WriteSelfTestScript(folder, head + 7));
        QFile plain(QStringLiteral(ORDWIN_SOURCE_DIR "/data/demo/selftest/T%1.tdl").arg(head));
        QFile deciphered(QString::fromStdString((folder / tools::kSelfTestScript).string()));
        ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
        ASSERT_TRUE(deciphered.open(QIODevice::ReadOnly));
        EXPECT_EQ(deciphered.readAll(), plain.readAll());
    }
}

}  // namespace
