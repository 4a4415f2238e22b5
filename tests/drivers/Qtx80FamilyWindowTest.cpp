// The QTX80E and QTX80U windows against their simulated boards: what sets
// them apart from the QTX80's (the supply edit kept, USB switches, a
// frequency per PWM channel, their status panels), and their pictures. The
// status panels' texts are checked here as a table over fed states.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <chrono>

#include "BoardWindowFixture.h"
#include "Qtx80Fixture.h"
#include "Qtx80eFixture.h"
#include "Qtx80uModel.h"
#include "Screenshot.h"
#include "qtx80/Qtx80.h"
#include "qtx80e/Qtx80e.h"
#include "qtx80u/Qtx80u.h"
#include "screens/Qtx80Window.h"
#include "screens/StatusPanels.h"
#include "screens/TerminalFrames.h"

namespace calvex::test {
namespace {

// Freezes the reply counter for a picture that changes only with the window.
void FreezeReplies(TQtxDriver& driver) {
    // Closing first means no live reply follows the injected ack with sequence 42. Clearing the
    // gaps then zeroes whatever lost count that ack added.
    driver.CloseLink();
    const Bytes ack = WithChecksum({'o', 42});
    driver.OnLinkPacket(ack.data(), static_cast<int32_t>(ack.size()));
    driver.ClearSequenceGaps();
}

// SetUp runs in order: the board, then Start, then the window. The driver takes ownership of the
// window and the fixture keeps a raw pointer; Hold gives the WindowHands helpers the window and
// the wire record.
class Qtx80eWindowTest : public Qtx80eBoard, public WindowHands {
protected:
    void SetUp() override {
        Qtx80eBoard::SetUp();
        Start();
        auto made = std::make_unique<TQtx80Window>(*driver, kQtx80eWindowRow);
        window = made.get();
        driver->AttachWindow(std::move(made));
        Hold(window, &wire);
    }
    TQtx80Window* window = nullptr;
};

// The QTX80U fixture connects over ConnectionComPort. MakeWindow supplies the QTX80U row table for
// the shared TQtx80Window.
class Qtx80uWindowTest : public SimBoardWindowTest<qtxsim::Qtx80uModel, TQtx80u, TQtx80Window> {
protected:
    Qtx80uWindowTest() : SimBoardWindowTest(true, 7, ConnectionComPort) {}
    std::unique_ptr<TQtx80Window> MakeWindow() override {
        return std::make_unique<TQtx80Window>(*driver, kQtx80uWindowRow);
    }
};

// Each family window keeps the size it is made with, and what every page and
// the status bar show lies inside it: on a 1280 x 800 screen nothing of a
// borderless window that the user cannot resize may lie beyond its edge.
TEST(Qtx80FamilyWindowSizeTest, EveryPageFitsTheWindow) {
    struct Model {
        const char* name;
        std::function<std::unique_ptr<TQtx80Family>()> make;
        const TQtx80WindowRow& row;
    };
    // Each driver is built with two null arguments, so each window is laid out without a simulated
    // board.
    const Model models[] = {
        {"QTX80", [] { return std::make_unique<TQtx80>(nullptr, nullptr); }, kQtx80WindowRow},
        {"QTX80E", [] { return std::make_unique<TQtx80e>(nullptr, nullptr); }, kQtx80eWindowRow},
        {"QTX80U", [] { return std::make_unique<TQtx80u>(nullptr, nullptr); }, kQtx80uWindowRow},
    };
    const QSize screen(1280, 800);
    for (const Model& m : models) {
        const std::unique_ptr<TQtx80Family> driver = m.make();
        TQtx80Window window(*driver, m.row);
        window.show();
        QCoreApplication::processEvents();
        // All three models must come out at exactly 1016 x 741, and their frame must fit the 1280
        // x 800 screen.
        EXPECT_EQ(window.size(), QSize(1016, 741)) << m.name;
        EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(QRect(QPoint(0, 0), window.frameGeometry().size()))) << m.name;
        // Maps the widget's top-left corner into window coordinates and requires its whole
        // rectangle to lie inside the window.
        const auto inside = [&](const QWidget* w) {
            return window.rect().contains(QRect(w->mapTo(&window, QPoint(0, 0)), w->size()));
        };
        // The PanelN labels are checked separately because they sit outside the pages.
        for (const QLabel* panel : window.findChildren<QLabel*>(QRegularExpression(QStringLiteral("^Panel\\d+$"))))
            EXPECT_TRUE(inside(panel)) << m.name << " " << panel->objectName().toStdString();
        int checked = 0;
        for (int page = 0; page < window.Pages()->count(); ++page) {
            // Each page is made current and events are processed so its widgets are laid out
            // before they are measured. Unnamed or hidden widgets are skipped.
            window.Pages()->setCurrentIndex(page);
            QCoreApplication::processEvents();
            for (const QWidget* w : window.Pages()->widget(page)->findChildren<QWidget*>()) {
                if (!w->isVisibleTo(&window) || w->objectName().isEmpty()) continue;
                EXPECT_TRUE(inside(w)) << m.name << " " << w->objectName().toStdString();
                ++checked;
            }
        }
        // Requiring more than 200 checked widgets per model catches a loop that measured almost
        // nothing.
        EXPECT_GT(checked, 200) << m.name;
    }
}

TEST(StatusPanelTest, TextsFromTheBoardsState) {
    struct Case {
        TStatusPanel panel;
        TStatusSnapshot state;
        const char* text;
    };
    // Starts from a default snapshot and applies one setter, so each case differs only in the
    // fields it names.
    const auto with = [](auto set) {
        TStatusSnapshot s;
        set(s);
        return s;
    };
    // Worked cases: 0x0A0B reads "V10.11", so each byte is shown in decimal. ExtensionId shows
    // only for 1 here. "Cover open" needs expansionField 1 with cover 0. Expansion board 0 and 255
    // and temperature 0 are blank. Replies pads the sequence to three digits, and -1500 mV reads
    // "-1.5 V".
    const Case cases[] = {
        {TStatusPanel::Firmware, with([](auto& s) { s.firmware = 0x0102; }), "Firmware V1.2"},
        {TStatusPanel::FirmwareLine, with([](auto& s) { s.firmware = 0x0A0B; }), "Firmware V10.11\n"},
        {TStatusPanel::SerialNumber, with([](auto& s) { s.serialNumber = 4000000000u; }), "4000000000"},
        {TStatusPanel::ExtensionId, with([](auto& s) { s.expansionField = 0; }), ""},
        {TStatusPanel::ExtensionId, with([](auto& s) { s.expansionField = 1; }), "Ext Id: 1"},
        {TStatusPanel::ExtensionId, with([](auto& s) { s.expansionField = 127; }), ""},
        {TStatusPanel::Cover, with([](auto& s) {
             s.expansionField = 127;
             s.cover = 1;
         }),
         ""},
        {TStatusPanel::Cover, with([](auto& s) {
             s.expansionField = 1;
             s.cover = 0;
         }),
         "Cover open"},
        {TStatusPanel::Cover, with([](auto& s) {
             s.expansionField = 2;
             s.cover = 1;
         }),
         ""},
        {TStatusPanel::ExpansionBoard, with([](auto& s) { s.expansionBoardId = 0; }), ""},
        {TStatusPanel::ExpansionBoard, with([](auto& s) { s.expansionBoardId = 3; }), "Exp brd: 3"},
        {TStatusPanel::ExpansionBoard, with([](auto& s) { s.expansionBoardId = 255; }), ""},
        {TStatusPanel::Temperature, with([](auto& s) { s.temperature = 0; }), ""},
        {TStatusPanel::Temperature, with([](auto& s) { s.temperature = 41; }), "Tboard: 41 \u00b0C"},
        {TStatusPanel::Replies, with([](auto& s) {
             s.lastSequence = 7;
             s.lostReplies = 12;
         }),
         "007 (12)"},
        {TStatusPanel::BoardSupply, with([](auto& s) { s.boardSupplyMv = -1500; }), "Vboard: -1.5 V"},
    };
    for (const Case& c : cases) EXPECT_EQ(StatusPanelText(c.panel, c.state), QString::fromUtf8(c.text)) << c.text;
}

// The QTX80E sends "30" and leaves the typed text as it was rather than rewriting it.
TEST_F(Qtx80eWindowTest, SupplySetKeepsTheTypedText) {
    Type("SetVoltageSupply1", "30");
    const auto sent = After([&] { Click("SetSupply1Button"); }, Letter('a'));
    ASSERT_TRUE(sent);
    EXPECT_EQ(Find<QLineEdit>("SetVoltageSupply1")->text(), "30");
}

TEST_F(Qtx80eWindowTest, PwmTwoLeavesPwmOnesFrequency) {
    Type("SetPwmFrequency1", "3000");
    Type("SetPwmDuty1", "50");
    // Both channels' sets are matched by the same Letter('m', 1). PWM1 still reading 3000 Hz after
    // the second send shows each channel keeps its own frequency.
    ASSERT_TRUE(After([&] { Click("SetPwmButton1"); }, Letter('m', 1)));
    Type("SetPwmFrequency2", "1000");
    Type("SetPwmDuty2", "25");
    const auto sent = After([&] { Click("SetPwmButton2"); }, Letter('m', 1));
    ASSERT_TRUE(sent);
    window->UpdateScreen();
    EXPECT_EQ(Find<QLabel>("PwmFreq1")->text(), "3000 Hz");
    EXPECT_EQ(Find<QLabel>("PwmFreq2")->text(), "1000 Hz");
    EXPECT_EQ(Find<QLabel>("PwmDuty2")->text(), "25 %");
}

// The model ignores commands, so the click must still send within a second without waiting for an
// answer. Byte 3 carries the switch number and byte 4 the state sent.
TEST_F(Qtx80eWindowTest, UsbBoxSendsAtOnceEvenToASilentBoard) {
    model->SetIgnoreCommands(true);
    const auto start = std::chrono::steady_clock::now();
    const auto sent = After([&] { Click("USB_2"); }, Letter('m', 8));
    ASSERT_TRUE(sent);
    EXPECT_EQ((*sent)[3], 2);
    EXPECT_EQ((*sent)[4], 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(Find<QCheckBox>("USB_1")->text(), "Marnox Module");
}

TEST_F(Qtx80eWindowTest, ServicePageSendsNothingAndHasNoDescription) {
    const size_t from = wire.Count();
    window->Pages()->setCurrentWidget(Find<QWidget>("ProtectedSheet"));
    EXPECT_EQ(window->findChild<QLineEdit*>("Description"), nullptr);
    // Waiting for kPollsAfterAClick more packets gives any packet the page change caused time to
    // reach the wire before the empty check.
    ASSERT_TRUE(board.WaitForPackets(board.ReceivedCount() + kPollsAfterAClick, 2000));
    EXPECT_TRUE(wire.Since(from, Letter('m', 10)).empty());
    EXPECT_EQ(Find<QLineEdit>("Vref")->echoMode(), QLineEdit::Normal);
}

TEST_F(Qtx80eWindowTest, DoubleClickOnTheStatusBarClearsTheLostCount) {
    // A reply out of order counts as lost; the link is closed so that no
    // further reply counts between the click and the check.
    driver->CloseLink();
    // Sequence 200 arrives out of order and counts as lost. The double-click resets the count, and
    // panel 7 then reads "200 (0)".
    const Bytes ack = WithChecksum({'o', 200});
    driver->OnLinkPacket(ack.data(), static_cast<int32_t>(ack.size()));
    ASSERT_GT(driver->SequenceGapCount(), 0);
    QTest::mouseDClick(window->findChild<QStatusBar*>("StatusBar"), Qt::LeftButton);
    EXPECT_EQ(driver->SequenceGapCount(), 0);
    window->UpdateScreen();
    EXPECT_EQ(window->StatusText(7), "200 (0)");
}

TEST_F(Qtx80eWindowTest, TerminalFramesAreTitledByTheirChannels) {
    EXPECT_EQ(window->UartTerminal()->findChild<QGroupBox*>(QStringLiteral("MainBox"))->title(), "UART");
    EXPECT_EQ(window->CanTerminal()->findChild<QGroupBox*>(QStringLiteral("MainBox"))->title(), "CAN");
}

TEST_F(Qtx80eWindowTest, Screenshot) {
    model->SetDigitalInputs(0x0F0F3);
    // Input n is given 24000 - n*1000 mV, so AnaIn16 reaches 8000 and reads "8.000".
    for (int n = 1; n <= 16; ++n) model->SetAnalogInput(n, static_cast<uint16_t>(24000 - n * 1000));
    driver->ConfigPwm(2, 1000, 25, true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window->UpdateScreen();
            return Find<QLineEdit>("AnaIn16")->text() == "8.000";
        },
        3000));
    FreezeReplies(*driver);
    window->Pages()->setCurrentIndex(2);
    window->UpdateScreen();
    SaveScreenshot(*window, "qtx80e-window.png");
}

struct USupplyCase {
    const char* typed;
    int32_t sentMv;
};

TEST_F(Qtx80uWindowTest, SupplySetClampsBeforeNarrowingAndKeepsTheText) {
    // "0.5" rises to the 1240 floor, while "70" and "1e9" V both send 24000, so even a value far
    // beyond the packet word is held to the ceiling. The text stays as typed in every case.
    const USupplyCase cases[] = {{"30", 24000}, {"0.5", 1240}, {"2,5", 2500}, {"70", 24000}, {"1e9", 24000}};
    for (const USupplyCase& c : cases) {
        Type("SetVoltageSupply2", QString::fromLatin1(c.typed));
        const auto sent = After([&] { Click("SetSupply2Button"); }, Letter('a'));
        ASSERT_TRUE(sent) << c.typed;
        EXPECT_EQ(Word(*sent, 3), c.sentMv) << c.typed;
        EXPECT_EQ(Find<QLineEdit>("SetVoltageSupply2")->text(), QString::fromLatin1(c.typed));
    }
}

TEST_F(Qtx80uWindowTest, AnalogOutputsAreNamedAsTheBoardsMakersWroteThem) {
    QStringList shown;
    for (const QLabel* label : window->findChildren<QLabel*>()) shown << label->text();
    for (int n = 1; n <= TQtx80Family::kAnalogOutputs; ++n) {
        // Every fourth output from 1 reads "Output", and the rest read "Ouput". Each name must
        // appear exactly once, and "Output 2" must not appear at all.
        const QString name = (n % 4 == 1 ? QStringLiteral("Output %1") : QStringLiteral("Ouput %1")).arg(n);
        EXPECT_EQ(shown.count(name), 1) << n;
    }
    EXPECT_FALSE(shown.contains(QStringLiteral("Output 2")));
}

TEST_F(Qtx80uWindowTest, UsbAndCalibrationPanelsAreThere) {
    // USB_1 starts checked, and clicking it sends switch 1 with state 0.
    EXPECT_EQ(Find<QCheckBox>("USB_1")->text(), "UUT");
    EXPECT_TRUE(Find<QCheckBox>("USB_1")->isChecked());
    EXPECT_FALSE(Find<QWidget>("CurrentCalibrationPanel")->isHidden());
    const auto sent = After([&] { Click("USB_1"); }, Letter('m', 8));
    ASSERT_TRUE(sent);
    EXPECT_EQ((*sent)[3], 1);
    EXPECT_EQ((*sent)[4], 0);
}

TEST_F(Qtx80uWindowTest, ExpansionBoardIdInTheLastPanel) {
    // Panel 8 starts blank. Id 3 then shows, and 255 blanks it again, as in the ExpansionBoard
    // table cases.
    EXPECT_EQ(window->StatusText(8), "");
    model->QueueExpansionId(3);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window->UpdateScreen();
            return window->StatusText(8) == "Exp brd: 3";
        },
        3000));
    model->QueueExpansionId(255);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            window->UpdateScreen();
            return window->StatusText(8).isEmpty();
        },
        3000));
}

TEST_F(Qtx80uWindowTest, Screenshot) {
    model->SetDigitalInputs(0xC30F);
    // Input n is given n*1100 mV, so AnaIn16 reaches 17600 and reads "17.600".
    for (int n = 1; n <= 16; ++n) model->SetAnalogInput(n, static_cast<uint16_t>(n * 1100));
    driver->ConfigSupply(1, 12000, 1000, true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window->UpdateScreen();
            return Find<QLineEdit>("AnaIn16")->text() == "17.600";
        },
        3000));
    FreezeReplies(*driver);
    window->Pages()->setCurrentIndex(1);
    window->UpdateScreen();
    SaveScreenshot(*window, "qtx80u-window.png");
}

}  // namespace
}  // namespace calvex::test
