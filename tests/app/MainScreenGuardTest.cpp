// The main window's own guards, driven through its visible controls: Close
// waits while a firmware download holds a head, the closing questions
// default to No, and a log file that no program opens is reported.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <memory>

#include "ClickLabel.h"
#include "HardwareGuard.h"
#include "Main.h"
#include "ProgramFixture.h"
#include "QStringPrinter.h"
#include "RunAndDebugFrame.h"
#include "StartUp.h"
#include "session/LogFile.h"

namespace {

using Answer = PromptService::Answer;

class MainScreenGuardTest : public ::testing::Test {
protected:
    MainScreenGuardTest() {
        dataDir = program.MakeDataDir("data");
        program.SetDataDir("Probe", dataDir, false);
        TStartUp startUp(QStringLiteral("/opt/Probe.exe"));
        EXPECT_TRUE(startUp.Run());
        screen = std::make_unique<TMainScreen>(startUp);
        screen->SetExitHandler([this](int code) { exitCodes.push_back(code); });
        screen->resize(1280, 720);
        screen->show();
    }

    QPushButton* CloseButton() const {
        return screen->findChild<QWidget*>(QStringLiteral("BottomBar"))
            ->findChild<QPushButton*>(QStringLiteral("CloseButton"));
    }
    TClickLabel* LogFileLabel() const {
        for (auto* label : screen->findChildren<TClickLabel*>())
            if (label->text().contains(QStringLiteral("Log file"))) return label;
        return nullptr;
    }

    ProgramFixture program;
    std::filesystem::path dataDir;
    std::unique_ptr<TMainScreen> screen;
    std::vector<int> exitCodes;
};

TEST_F(MainScreenGuardTest, CloseWaitsWhileAFirmwareDownloadRuns) {
    {
        THardwareGuard::DownloadHold download;
        CloseButton()->click();
        EXPECT_TRUE(exitCodes.empty());
        EXPECT_FALSE(screen->Closing());
        ASSERT_EQ(program.prompts.prompts.size(), 1u);
        EXPECT_EQ(program.prompts.prompts[0].text, QString::fromUtf8(AppStrings().Text(AppText::kDownloadRunning)));
    }
    CloseButton()->click();
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

// Return at either closing question keeps the program open.
TEST_F(MainScreenGuardTest, TheClosingQuestionsDefaultToNo) {
    screen->Links().isTestRunning = [] { return true; };
    screen->Links().hasUnsavedScript = [] { return true; };
    program.prompts.answers = {Answer::Yes, Answer::Yes};
    CloseButton()->click();
    ASSERT_EQ(program.prompts.prompts.size(), 2u);
    for (const auto& prompt : program.prompts.prompts) EXPECT_EQ(prompt.defaultButton, Answer::No);
}

// Where no desktop launcher opens the log file, the click says so.
TEST_F(MainScreenGuardTest, ALogFileThatNoProgramOpensIsReported) {
    TfrRunAndDebug* frame = screen->RunAndDebugFrame();
    std::vector<QUrl> tried;
    frame->SetUrlOpener([&](const QUrl& url) {
        tried.push_back(url);
        return false;
    });
    screen->SetActivePcb(QStringLiteral("Board"), QStringLiteral("Board"), false);
    const QString path = TLogFile::PathOf(frame->LogDirectory(), QStringLiteral("Board"));
    QDir().mkpath(QFileInfo(path).path());
    std::ofstream(path.toStdString()) << "[Info   ] x\r\n";
    screen->ActivateTile(TMainScreen::kTagTest);
    TClickLabel* label = LogFileLabel();
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->isVisible());
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_EQ(tried.size(), 1u);
    ASSERT_EQ(program.prompts.prompts.size(), 1u);
    EXPECT_EQ(program.prompts.prompts[0].icon, PromptService::Icon::Error);
    EXPECT_EQ(program.prompts.prompts[0].text,
              QStringLiteral("Cannot open '%1'.\nNo program to open it is installed.").arg(path));
}

}  // namespace
