// The program's start on a real X server without a window manager (the
// test runs under Xvfb with a 1280x800 screen): nothing maximises the
// window there, so the window must fill the screen itself.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QScreen>
#include <QTest>
#include <QToolBar>

#include "ProgramFixture.h"
#include "editor/ScriptEditorFrame.h"
#include "sessions/RunAndDebugFrame.h"
#include "shell/Main.h"
#include "shell/StartUp.h"

namespace {

constexpr QSize kDesktop(1280, 800);

TEST(DesktopStartTest, MainWindowFillsTheScreenWithRunAndAbortInSight) {
    ProgramFixture program;
    const std::filesystem::path dataDir = program.MakeDataDir("data");
    program.SetDataDir("Probe", dataDir, false);
    TStartUp startUp(QStringLiteral("/opt/Probe.exe"));
    ASSERT_TRUE(startUp.Run());
    TMainScreen screen(startUp);
    const QRect available = screen.screen()->availableGeometry();
    ASSERT_EQ(available.size(), kDesktop) << "the X server's screen";

    screen.ShowAtStart();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    EXPECT_EQ(screen.geometry(), available);

    screen.ActivateTile(TMainScreen::kTagEditor);
    TfrScriptEditor* editor = screen.RunAndDebugFrame()->ScriptEditor();
    editor->acUndo->setText(QStringLiteral("Undo ") + QString(160, QLatin1Char('x')));
    QCoreApplication::processEvents();
    for (QAction* action : {editor->acRun, editor->acAbort}) {
        QWidget* button = editor->ToolBar->widgetForAction(action);
        EXPECT_TRUE(button->isVisible()) << action->objectName().toStdString();
        EXPECT_TRUE(screen.rect().contains(QRect(button->mapTo(&screen, QPoint()), button->size())))
            << action->objectName().toStdString();
    }
}

}  // namespace
