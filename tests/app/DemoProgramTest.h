// The real main window started on the demo installation, with its
// simulated test head running: what a person sees after scripts/run.sh.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <memory>

#include "DemoInstallation.h"
#include "RecordingPromptService.h"
#include "ScopedEnvironment.h"
#include "ScopedSeam.h"
#include "TestDatabase.h"
#include "pcbs/ChooserFrame.h"
#include "sessions/RunAndDebugFrame.h"
#include "shell/Main.h"
#include "shell/StartUp.h"
#include "widgets/TileButton.h"

class DemoProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(installation.Start(folder.Path()));
        BeforeStart();
        if (HasFatalFailure()) return;
        StartScreen();
    }
    // The main window as the program opens it.
    void StartScreen() {
        TStartUp startUp(QStringLiteral("/opt/ordwin"));
        ASSERT_TRUE(startUp.Run());
        screen = std::make_unique<TMainScreen>(startUp);
        screen->resize(1280, 800);
        screen->show();
        chooser = dynamic_cast<TfrChooser*>(screen->Chooser());
        ASSERT_NE(chooser, nullptr);
        frame = screen->RunAndDebugFrame();
    }
    // Back to the home screen and a click on a tile, as a person opens a page.
    void ClickTile(int tag) {
        while (screen->ShownPage() != 0)
            QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("page%1").arg(screen->ShownPage()))
                                  ->findChild<QToolButton*>(QStringLiteral("BackButton")),
                              Qt::LeftButton);
        auto* tile = screen->findChild<TTileButton*>(QStringLiteral("tile%1").arg(tag));
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton);
    }
    // What a test adds to the installation before the program starts.
    virtual void BeforeStart() {}
    void TearDown() override {
        screen.reset();
        installation.Stop();
    }

    RecordingPromptService prompts;
    TestFolder folder;
    ScopedEnvironment runtimeDir{"XDG_RUNTIME_DIR", folder.Path().string()};
    testsupport::ScopedSeam<LocalDevices> devices{MachineDevices(), NamedConvertersOnly()};
    DemoInstallation installation;
    std::unique_ptr<TMainScreen> screen;
    TfrChooser* chooser = nullptr;
    TfrRunAndDebug* frame = nullptr;
};
