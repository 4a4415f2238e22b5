/*
 * Exercises the Qt screens built on the drivers. It checks the manual screen's default layout;
 * that the dummy window shows, including when asked from a worker thread, and that OK hides it;
 * that forms open centred on the active main window and keep a position the user moved them to;
 * which window type the driver window maker gives each model; and that the fixture frees its
 * window along with itself. The program's own main sets up an offscreen QApplication before any
 * test creates a widget.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <thread>

#include "ScopedSeam.h"
#include "dummy/QtxDummy.h"
#include "host/DriverFactory.h"
#include "jigbox/Jigbox.h"
#include "qtx50/Qtx50.h"
#include "qtx60/Qtx60.h"
#include "qtx80/Qtx80.h"
#include "screens/DriverWindows.h"
#include "screens/JigboxWindow.h"
#include "screens/ManualScreen.h"
#include "screens/Qtx50Window.h"
#include "screens/Qtx60Window.h"
#include "screens/Qtx80Window.h"
#include "screens/QtxDummyWindow.h"

namespace calvex::test {
namespace {

TEST(ManualScreenTest, HasItsCaptionPlaceHolderAndHiddenCaptionPanel) {
    TManualScreen screen;
    screen.show();
    EXPECT_EQ(screen.windowTitle(), "I/O control");
    // The placeholder is found by its object name, which must stay "PlaceHolder".
    ASSERT_NE(screen.findChild<QWidget*>("PlaceHolder"), nullptr);
    EXPECT_TRUE(screen.PlaceHolder()->isVisible());
    EXPECT_FALSE(screen.CaptionPanel()->isVisible());
    EXPECT_EQ(screen.FormCaption()->text(), "<QTX name>");
}

TEST(QtxDummyWindowTest, ManualScreenShowsTheMessageAndOkHidesIt) {
    TQtxDummy driver(nullptr, nullptr);
    auto window = std::make_unique<TQtxDummyWindow>();
    TQtxDummyWindow* w = window.get();
    // The driver takes ownership of the window; `w` stays usable only while `driver` lives.
    driver.AttachWindow(std::move(window));
    EXPECT_FALSE(w->isVisible());
    driver.ShowManualScreen();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Marnox");
    EXPECT_NE(w->findChild<QLabel*>()->text().indexOf("No tester hardware found!"), -1);
    EXPECT_EQ(w->Button1()->text(), "OK");
    QTest::mouseClick(w->Button1(), Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
}

TEST(QtxDummyWindowTest, ShowFromAnotherThreadArrivesOnTheGuiThread) {
    TQtxDummy driver(nullptr, nullptr);
    auto window = std::make_unique<TQtxDummyWindow>();
    TQtxDummyWindow* w = window.get();
    driver.AttachWindow(std::move(window));
    // The worker is joined before waiting, so the show request has been made; `qWaitFor` then runs
    // the event loop so the request can be handled on the GUI thread.
    std::thread([&driver] { driver.ShowManualScreen(); }).join();
    EXPECT_TRUE(QTest::qWaitFor([w] { return w->isVisible(); }, 2000));
}

// The dummy window and the manual screen open over the middle of the
// program's main window, wherever that stands; once the user has moved one,
// showing it again leaves it there.
TEST(PlacementTest, DummyWindowAndManualScreenOpenCentredOnTheMainWindow) {
    QWidget main;
    // The main window is placed off the origin, so a form that merely centred on the screen would
    // fail the check.
    main.setGeometry(40, 30, 700, 500);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    TQtxDummyWindow dummy;
    dummy.resize(300, 120);
    TManualScreen screen;
    screen.resize(400, 300);
    for (QWidget* form : std::initializer_list<QWidget*>{&dummy, &screen}) {
        form->show();
        // A tolerance of 1 px allows for rounding when the two frames' sizes differ by an odd
        // amount.
        const QPoint offset = form->frameGeometry().center() - main.frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 1) << form->metaObject()->className();
        form->hide();
        // The form is moved while hidden, as a user-placed window would be, and must keep that
        // position when shown again.
        form->move(form->pos() + QPoint(25, 15));
        const QPoint moved = form->pos();
        form->show();
        EXPECT_EQ(form->pos(), moved) << form->metaObject()->className();
        form->hide();
        // The main window is made active again so the next form centres on it.
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    }
}

TEST(DriverWindowsTest, ADriverMadeOnTheGuiThreadGetsItsModelsWindow) {
    // Installs `MakeDriverWindow` as the window maker until the end of this test, so
    // `CreateDriver` attaches windows.
    testsupport::ScopedSeam<TDriverWindowMaker> screens(DriverWindowMaker(), &MakeDriverWindow);
    // An unknown board type 9999 must still give a driver, and that driver carries the dummy
    // window.
    const std::unique_ptr<TQtxDriver> unknown = CreateDriver(9999, nullptr, nullptr, false);
    ASSERT_NE(unknown, nullptr);
    EXPECT_NE(dynamic_cast<TQtxDummyWindow*>(unknown->Window()), nullptr);
    TQtx80 qtx80(nullptr, nullptr);
    const std::unique_ptr<TDriverWindow> window = MakeDriverWindow(qtx80);
    ASSERT_NE(dynamic_cast<TQtx80Window*>(window.get()), nullptr);
    EXPECT_EQ(static_cast<TQtx80Window*>(window.get())->Caption(), "QTX80");
}

TEST(DriverWindowsTest, EveryModelGetsItsWindow) {
    TQtx60 qtx60(nullptr, nullptr);
    TQtx50 qtx50(nullptr, nullptr);
    TesterConfigEntry card[2]{};
    card[0].boardType = 10;
    TJigbox fixture(nullptr, true, card);
    EXPECT_NE(dynamic_cast<TQtx60Window*>(MakeDriverWindow(qtx60).get()), nullptr);
    EXPECT_NE(dynamic_cast<TQtx50Window*>(MakeDriverWindow(qtx50).get()), nullptr);
    const std::unique_ptr<TDriverWindow> tree = MakeDriverWindow(fixture);
    ASSERT_NE(dynamic_cast<TJigboxWindow*>(tree.get()), nullptr);
    // Making the tree window must not show its manual screen.
    EXPECT_FALSE(static_cast<TJigboxWindow*>(tree.get())->Screen().isVisible());
}

// The fixture frees its window, manual screen and tree with it, before its
// cards: nothing of the window outlives the objects it shows.
TEST(DriverWindowsTest, TheFixtureFreesItsManualScreen) {
    TesterConfigEntry cards[3]{};
    cards[0].boardType = 8;
    cards[1].boardType = 9;
    auto fixture = std::make_unique<TJigbox>(nullptr, false, cards);
    auto made = std::make_unique<TJigboxWindow>(*fixture);
    // `QPointer` becomes null when the widget is deleted, which lets the test see the screen go
    // once its owner is destroyed.
    QPointer<TManualScreen> screen = &made->Screen();
    fixture->AttachWindow(std::move(made));
    fixture->ShowManualScreen();
    EXPECT_TRUE(screen->isVisible());
    fixture.reset();
    EXPECT_TRUE(screen.isNull());
}

TEST(DriverWindowsTest, ADriverMadeOnAnotherThreadOrWithoutScreensRunsHeadless) {
    {
        // The seam is installed only for this block, so the second driver below is made without a
        // window maker.
        testsupport::ScopedSeam<TDriverWindowMaker> screens(DriverWindowMaker(), &MakeDriverWindow);
        std::unique_ptr<TQtxDriver> made;
        // Even with the maker installed, a driver created on a thread other than the GUI thread
        // must get no window.
        std::thread([&made] { made = CreateDriver(9999, nullptr, nullptr, false); }).join();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Window(), nullptr);
    }
    const std::unique_ptr<TQtxDriver> withoutScreens = CreateDriver(9999, nullptr, nullptr, false);
    EXPECT_EQ(withoutScreens->Window(), nullptr);
}

}  // namespace
}  // namespace calvex::test

int main(int argc, char** argv) {
    // Test discovery runs this program without the tests' environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A QApplication must exist before any test creates a widget; `setenv` with overwrite 0 keeps
    // a platform that is already set.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
