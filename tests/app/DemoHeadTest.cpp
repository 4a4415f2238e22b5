// The demo's simulated test head T1 (serial number 5001 on its USB
// converter) through the real main window: Connect takes it even when
// another station announces a T1 on the network, the PCB manager names the
// head it took, and the Tools screen's self-test passes on it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "DemoProgramTest.h"
#include "PumpEvents.h"
#include "QStringPrinter.h"
#include "RecordingPromptService.h"
#include "ScopedEnvironment.h"
#include "ScopedSeam.h"
#include "ShownHint.h"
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

    // A click on a tile of the home screen, as a person opens a page.
    void ClickTile(int tag) {
        while (screen->ShownPage() != 0)
            QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("page%1").arg(screen->ShownPage()))
                                  ->findChild<QToolButton*>(QStringLiteral("BackButton")),
                              Qt::LeftButton);
        auto* tile = screen->findChild<TTileButton*>(QStringLiteral("tile%1").arg(tag));
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton);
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
