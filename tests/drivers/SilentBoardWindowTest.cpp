// Every board model's window against its simulated board that falls silent
// and answers again: the window says in red that the board does not answer
// and greys what the board last reported, until the board answers again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "CardFixture.h"
#include "Qtx50Model.h"
#include "Qtx60Model.h"
#include "Qtx80uModel.h"
#include "RenderedColour.h"
#include "SimRigs.h"
#include "jigbox/Jigbox.h"
#include "qtx50/Qtx50.h"
#include "qtx60/Qtx60.h"
#include "qtx80u/Qtx80u.h"
#include "screens/BoardWindow.h"
#include "screens/DriverWindows.h"
#include "screens/JigboxWindow.h"
#include "screens/ManualScreen.h"

namespace calvex::test {
namespace {

// The fixture with its one card on a simulated card.
class JigboxRig : public Rig {
public:
    // Watch registers the simulated card's traffic with the rig; only the first of the four
    // entries is filled from the card, and the rest stay value-initialized.
    JigboxRig() {
        Watch(card_.board);
        entries_[0] = card_.Entry(8);
        fixture_ = std::make_unique<TJigbox>(&callbacks_, true, entries_.data());
    }
    // The fixture is reset in the body, so it ends before the card, the callbacks and the entries
    // it was given are destroyed.
    ~JigboxRig() override { fixture_.reset(); }
    TQtxDriver& Driver() override { return *fixture_; }
    qtxsim::SimBoard& Simulator() override { return card_.board; }

private:
    UsbOverPty usb_;
    SimCard card_{1};
    std::array<TesterConfigEntry, 4> entries_{};
    TQtxDriverCallbacks callbacks_;
    std::unique_ptr<TJigbox> fixture_;
};

// What a window shows and how it updates, whichever kind it is.
struct Shown {
    QWidget* widget;
    std::function<void()> update;
};

// A board window is itself the widget and refreshes through UpdateScreen; any other window must be
// a Jigbox window, or the reference cast throws std::bad_cast, and then its manual screen is
// watched and card 1 refreshed.
Shown ShownOf(TDriverWindow& window) {
    if (auto* board = dynamic_cast<TBoardWindow*>(&window)) return {board, [board] { board->UpdateScreen(); }};
    auto& fixture = dynamic_cast<TJigboxWindow&>(window);
    return {fixture.ManualScreen(), [&fixture] { fixture.UpdateCard(1); }};
}

// Each model is checked with its own rig and its own list of reading widgets; the Jigbox's list is
// empty, so only its sign is checked.
struct Case {
    const char* model;
    std::function<std::unique_ptr<Rig>()> rig;
    // What the board reported, greyed while it is silent.
    std::vector<const char*> readings;
};

TEST(SilentBoardWindow, ShowsTheBoardNotAnsweringUntilItAnswersAgain) {
    const std::vector<const char*> boardReadings = {"Panel0", "AnaIn1", "DigIn1"};
    const Case cases[] = {
        {"QTX80", [] { return std::make_unique<PtyRig<TQtx80, qtxsim::Qtx80Model>>(1); }, boardReadings},
        {"QTX80U", [] { return std::make_unique<PtyRig<TQtx80u, qtxsim::Qtx80uModel>>(7); }, boardReadings},
        {"QTX80E", [] { return std::make_unique<TcpRig>(); }, boardReadings},
        {"QTX60", [] { return std::make_unique<PtyRig<TQtx60, qtxsim::Qtx60Model>>(4); }, boardReadings},
        {"QTX50",
         [] { return std::make_unique<PtyRig<TQtx50, qtxsim::Qtx50Model>>(80, false, 0); },
         {"Panel0", "AnaIn1", "DigIn1", "CurrentPS1"}},
        {"Jigbox", [] { return std::make_unique<JigboxRig>(); }, {}},
    };
    // The rig lives for one iteration, so each model starts from a board that answers.
    for (const Case& c : cases) {
        std::unique_ptr<Rig> rig = c.rig();
        std::unique_ptr<TDriverWindow> made = MakeDriverWindow(rig->Driver());
        ASSERT_NE(made, nullptr) << c.model;
        // Taken before the window moves into the driver, since `made` is empty after the move.
        const Shown shown = ShownOf(*made);
        rig->Driver().AttachWindow(std::move(made));
        shown.widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.widget)) << c.model;
        auto* sign = shown.widget->findChild<QLabel*>(QStringLiteral("NotAnswering"));
        ASSERT_NE(sign, nullptr) << c.model;
        // Polls, refreshing the window on each try, until the sign's visibility matches `silent`;
        // false after 10000 ms without a match.
        const auto updatedUntil = [&](bool silent) {
            return QTest::qWaitFor(
                [&] {
                    shown.update();
                    return sign->isVisible() == silent;
                },
                10000);
        };
        // A disabled widget is the greyed one; an ASSERT_NE failing here leaves only the lambda,
        // so the test goes on.
        const auto greyed = [&](bool grey) {
            for (const char* name : c.readings) {
                auto* reading = shown.widget->findChild<QWidget*>(QString::fromLatin1(name));
                ASSERT_NE(reading, nullptr) << c.model << " " << name;
                EXPECT_EQ(reading->isEnabled(), !grey) << c.model << " " << name;
            }
        };

        // While the board answers, the sign is hidden and every reading is enabled.
        ASSERT_TRUE(updatedUntil(false)) << c.model << " answers";
        greyed(false);

        rig->Simulator().SetSilent(true);
        ASSERT_TRUE(updatedUntil(true)) << c.model << " silent";
        EXPECT_EQ(sign->text(), "Board not answering") << c.model;
        const QImage picture = sign->grab().toImage();
        EXPECT_TRUE(testsupport::ShowsColour(picture, picture.rect(), Qt::red, 60)) << c.model;
        greyed(true);

        // Answering again must hide the sign and enable the readings once more.
        rig->Simulator().SetSilent(false);
        ASSERT_TRUE(updatedUntil(false)) << c.model << " answers again";
        greyed(false);
    }
}

}  // namespace
}  // namespace calvex::test
