// The QTX60 window against the simulated QTX60: its hand controls (every
// edit that feeds a packet field held to the field's range), its status
// panels, the UART page's terminal frame and its pictures.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <array>

#include "BoardWindowFixture.h"
#include "Qtx60Model.h"
#include "Qtx80Fixture.h"
#include "Screenshot.h"
#include "UsbOverPty.h"
#include "qtx60/Qtx60.h"
#include "screens/Qtx60Window.h"
#include "screens/TerminalFrames.h"

namespace calvex::test {
namespace {

// Runs the QTX60 window over the simulated QTX60 model; the constructor arguments go unchanged to
// SimBoardWindowTest.
class Qtx60WindowTest : public SimBoardWindowTest<qtxsim::Qtx60Model, TQtx60, TQtx60Window> {
protected:
    Qtx60WindowTest() : SimBoardWindowTest(true, 4) {}

    // Screen updates of the window and its UART page until `done` holds.
    bool UartPageUntil(const std::function<bool()>& done) {
        // The terminal page is refreshed inside the predicate, so each poll updates it too rather
        // than relying on the window's own update to reach the page's labels.
        return UpdatedUntil([&] {
            window->Terminal()->UpdateScreen();
            return done();
        });
    }
};

// What each edit sends and shows for the typed cases; a text that is not
// a number is refused and the edit shows what the board holds.
using Sent = std::array<std::optional<int32_t>, kFieldCases>;
// Indexed by the shared kFieldCases inputs. The two refused texts send nothing, the low case rises
// to 1240 mV (the supply's floor, as "1" becoming 1240 below shows), over-range cases hold at
// 15000, and the last case, "14.999", sends 14999.
const Sent kSupplyMv = {kRefusedField, kRefusedField, 1240, 15000, 15000, 15000, 15000, 14999};
// Shown texts drop trailing zeros: 15000 mV reads "15" and 1240 reads "1.24".
const std::array<const char*, kFieldCases> kSupplyShown = {"0", "0", "1.24", "15", "15", "15", "15", "14.999"};
// Current limits in mA, floor 0 and ceiling 3000. The last case, "2.999" A, sends 2999.
const Sent kLimitMa = {kRefusedField, kRefusedField, 0, 3000, 3000, 3000, 3000, 2999};
const std::array<const char*, kFieldCases> kLimitShown = {"0", "0", "0", "3", "3", "3", "3", "2.999"};
// Group voltages share the supply's 15000 mV ceiling but floor at 0 rather than 1240.
const Sent kGroupMv = {kRefusedField, kRefusedField, 0, 15000, 15000, 15000, 15000, 14999};
const std::array<const char*, kFieldCases> kGroupShown = {"0", "0", "0", "15", "15", "15", "15", "14.999"};

// The number after each letter is the field's offset in the packet, the same offsets that
// Word(*sent, 3), Word(*sent, 5) and (*sent)[6] read in the tests below.
const FieldEdit kFieldEdits[] = {
    {"SetVoltageSupply1", "SetSupply1Button", 'a', 3, true, "14.999", kSupplyMv, kSupplyShown},
    {"SetCurrentSupply1", "SetSupply1Button", 'a', 5, true, "2.999", kLimitMa, kLimitShown},
    {"SetVoltageSupply2", "SetSupply2Button", 'a', 3, true, "14.999", kSupplyMv, kSupplyShown},
    {"SetCurrentSupply2", "SetSupply2Button", 'a', 5, true, "2.999", kLimitMa, kLimitShown},
    {"SetGroupVoltage1", "ConfigGroupButton1", 'b', 3, true, "14.999", kGroupMv, kGroupShown},
    {"SetGroupVoltage2", "ConfigGroupButton2", 'b', 3, true, "14.999", kGroupMv, kGroupShown},
    {"SetGroupVoltage3", "ConfigGroupButton3", 'b', 3, true, "14.999", kGroupMv, kGroupShown},
    {"SetGroupVoltage4", "ConfigGroupButton4", 'b', 3, true, "14.999", kGroupMv, kGroupShown},
    // Not numbers: the UART page's defaults, 32 bytes and 10 ms.
    {"RxThreshold",
     "ConfigButton",
     'c',
     6,
     false,
     "255",
     {32, 32, 5, 19, 214, 255, 255, 255},
     {"32", "32", "5", "19", "214", "255", "255", "255"}},
    {"RxTimeout",
     "ConfigButton",
     'c',
     7,
     false,
     "255",
     {10, 10, 5, 19, 214, 255, 255, 255},
     {"10", "10", "5", "19", "214", "255", "255", "255"}},
};

// The UART tables end with cases that send 255 for both fields, and that is what the RxMode label
// is expected to show once the checks are done.
TEST_F(Qtx60WindowTest, EveryFieldEditIsHeldToItsFieldsRangeAndShowsWhatWasSent) {
    for (const FieldEdit& f : kFieldEdits) CheckFieldEdit(f, Letter(f.letter));
    // The UART page's label says what went out.
    EXPECT_TRUE(UartPageUntil([&] {
        return Find<QLabel>("RxMode")->text() == "Rx: mode = Auto, threshold = 255 bytes, timeout = 255";
    })) << Find<QLabel>("RxMode")->text().toStdString();
}

// 300 and 999 do not fit a byte field. Both go out as 255 at offsets 6 and 7, and the label shows
// those held values, not the typed ones.
TEST_F(Qtx60WindowTest, UartLabelsShowTheHeldThresholdAndTimeout) {
    TypeKeys("RxThreshold", QStringLiteral("300"), Qt::Key_Delete);
    TypeKeys("RxTimeout", QStringLiteral("999"), Qt::Key_Delete);
    const auto sent = After([&] { Click("ConfigButton"); }, Letter('c'));
    ASSERT_TRUE(sent);
    EXPECT_EQ((*sent)[6], 255);
    EXPECT_EQ((*sent)[7], 255);
    EXPECT_TRUE(UartPageUntil([&] {
        return Find<QLabel>("RxMode")->text() == "Rx: mode = Auto, threshold = 255 bytes, timeout = 255";
    })) << Find<QLabel>("RxMode")->text().toStdString();
}

// The model is given (48, 96) and the label reads Rx = 96, Tx = 48, so SetUartBuffers takes the Tx
// size first.
TEST_F(Qtx60WindowTest, UartPageShowsTheBoardsBufferSizes) {
    const QLabel* label = Find<QLabel>("BufferSizeLabel");
    ASSERT_NE(label, nullptr);
    model->SetUartBuffers(48, 96);
    EXPECT_TRUE(UartPageUntil([&] { return label->text() == "Buffers: Rx = 96 bytes Tx = 48 bytes"; }))
        << label->text().toStdString();
}

// Each reading of a supply box stands beside its caption, on its row.
TEST_F(Qtx60WindowTest, SupplyReadingsHaveTheirCaptions) {
    // The window is shown and the supply page made current so the layout gives its children real
    // geometries before they are compared.
    window->show();
    window->Pages()->setCurrentWidget(Find("PowerSupplyBox_1")->parentWidget());
    QCoreApplication::processEvents();
    const struct {
        const char* value;
        const char* caption;
    } readings[] = {{"StateLabel1", "State"},
                    {"VoltageLabel1", "Voltage"},
                    {"CurrentLabel1", "Current"},
                    {"CurrentLimitLabel1", "Current Limit"}};
    QWidget* box = Find("PowerSupplyBox_1");
    for (const auto& r : readings) {
        const QRect value = Find(r.value)->geometry();
        // The nearest widget to the left on the value's row.
        const QWidget* left = nullptr;
        // Only direct children of the box count. A candidate must be visible, end left of the
        // value, and be crossed at its own horizontal centre by the value's vertical centre, which
        // puts it on the value's row.
        for (QWidget* w : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect g = w->geometry();
            if (!w->isVisible() || g.right() >= value.left() || !g.contains(g.center().x(), value.center().y()))
                continue;
            // Of the candidates on the row, the one with the largest right edge lies nearest the
            // value.
            if (left == nullptr || g.right() > left->geometry().right()) left = w;
        }
        // qobject_cast gives null both when nothing was found and when the nearest widget is not a
        // QLabel, and the assertion then names the value concerned.
        const auto* caption = qobject_cast<const QLabel*>(left);
        ASSERT_NE(caption, nullptr) << r.value;
        EXPECT_EQ(caption->text(), QString::fromLatin1(r.caption)) << r.value;
    }
}

// The window is as wide as its widest page from the start: showing the UART
// page moves nothing.
TEST_F(Qtx60WindowTest, ShowingTheUartPageKeepsTheWindowsSize) {
    window->show();
    QCoreApplication::processEvents();
    // The size is taken only after the first show has been processed, so the comparison starts
    // from the settled layout.
    const QSize before = window->size();
    window->Pages()->setCurrentWidget(window->Terminal());
    // The page's first update writes its settings labels.
    window->UpdateScreen();
    // The terminal page refreshes separately from the window, so both updates run before sizes are
    // compared.
    window->Terminal()->UpdateScreen();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), before);
    // The page must get at least its minimum width, so it is not squeezed to keep the window's
    // size.
    EXPECT_GE(window->Terminal()->width(), window->Terminal()->minimumSizeHint().width());
}

// The settings labels keep room for their longest texts: a script's
// 115200 Baud with both fields at 255 widens nothing.
TEST_F(Qtx60WindowTest, TheLongestUartSettingsKeepTheWindowsWidth) {
    window->show();
    window->Pages()->setCurrentWidget(window->Terminal());
    // Waiting for exposure gives the window its real width before `before` is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
    const int before = window->width();
    const int pageBefore = window->Terminal()->minimumSizeHint().width();
    ASSERT_EQ(kHwOk, driver->ConfigSerial(1, 115200, 0, 0, 0, 255, 255, 0, 0, true));
    // The page rewrites its settings labels only every kLabelEvery updates, so running that many
    // updates reaches a rewrite wherever the page's count stands.
    for (int tick = 0; tick < TTerminalFrameBase::kLabelEvery; ++tick) window->Terminal()->UpdateScreen();
    QCoreApplication::processEvents();
    EXPECT_EQ(Find<QLabel>("Settings")->text(), "115200 Baud, Parity = none");
    EXPECT_EQ(Find<QLabel>("RxMode")->text(), "Rx: mode = Manual, threshold = 255 bytes, timeout = 255");
    // The page itself does not grow, whichever page is the widest with the
    // fonts at hand, and so neither does the window.
    EXPECT_EQ(window->Terminal()->minimumSizeHint().width(), pageBefore);
    EXPECT_EQ(window->width(), before);
}

// isHidden checks only an explicit hide, so this works without showing the window.
TEST_F(Qtx60WindowTest, CaptionAndSecondSupplyFromTheBoardTypeAtConstruction) {
    EXPECT_EQ(window->Caption(), "QTX60");
    EXPECT_FALSE(Find("PowerSupplyBox_2")->isHidden());
}

// "30" is held to 15000 and "1" raised to 1240, while "2,5" is read with a comma decimal as 2500.
// Byte 2 carries the supply number and the word at offset 5 the limit: 0.1 A gives 100.
TEST_F(Qtx60WindowTest, SupplySetHoldsTheVoltageToTheBoardsRange) {
    const struct {
        const char* typed;
        int32_t mv;
    } cases[] = {{"30", 15000}, {"1", 1240}, {"2,5", 2500}, {"12.5", 12500}};
    for (const auto& c : cases) {
        Find<QLineEdit>("SetVoltageSupply2")->setText(QString::fromLatin1(c.typed));
        Find<QLineEdit>("SetCurrentSupply2")->setText(QStringLiteral("0.1"));
        const auto sent = After([&] { Find<QPushButton>("SetSupply2Button")->click(); }, Letter('a'));
        ASSERT_TRUE(sent) << c.typed;
        EXPECT_EQ((*sent)[2], 2);
        EXPECT_EQ(Word(*sent, 3), c.mv) << c.typed;
        EXPECT_EQ(Word(*sent, 5), 100) << c.typed;
    }
}

// Bit box 8 of group 5 sends 5 in byte 2 and mask 0x80 (1 << 7) at offset 3.
TEST_F(Qtx60WindowTest, BitBoxAndGroupVoltageSendTheirPackets) {
    const auto bit = After([&] { Find<QCheckBox>("G5_8")->click(); }, Letter('e'));
    ASSERT_TRUE(bit);
    EXPECT_EQ((*bit)[2], 5);
    EXPECT_EQ(Word(*bit, 3), 0x80);
    Find<QLineEdit>("SetGroupVoltage2")->setText(QStringLiteral("3.3"));
    const auto group = After([&] { Find<QPushButton>("ConfigGroupButton2")->click(); }, Letter('b'));
    ASSERT_TRUE(group);
    EXPECT_EQ(Word(*group, 3), 3300);
}

// "70" is held to 15000 and rewritten "15"; "-5" becomes 0 and "0". Return in the edit sends
// without a click, and the same holds for the supply voltage edit.
TEST_F(Qtx60WindowTest, GroupVoltageIsHeldToTheBoardsRangeAndEnterSendsIt) {
    const struct {
        const char* typed;
        int32_t mv;
        const char* shown;
    } cases[] = {{"70", 15000, "15"}, {"-5", 0, "0"}, {"3.3", 3300, "3.3"}};
    for (const auto& c : cases) {
        const auto sent =
            After([&] { TypeKeys("SetGroupVoltage3", QString::fromLatin1(c.typed), Qt::Key_Return); }, Letter('b'));
        ASSERT_TRUE(sent) << c.typed;
        EXPECT_EQ((*sent)[2], 3) << c.typed;
        EXPECT_EQ(Word(*sent, 3), c.mv) << c.typed;
        EXPECT_EQ(Find<QLineEdit>("SetGroupVoltage3")->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    const auto supply = After([&] { TypeKeys("SetVoltageSupply1", QStringLiteral("5"), Qt::Key_Return); }, Letter('a'));
    ASSERT_TRUE(supply);
    EXPECT_EQ(Word(*supply, 3), 5000);
}

// The packet feeds the panels once, and the model's state keeps later status polls from
// overwriting them with other values.
TEST_F(Qtx60WindowTest, StatusAndInputsFromTheBoard) {
    qtxsim::Qtx60Model::BoardInfo info;
    info.firmware = 0x0102;
    info.status = 7;
    info.detect = true;
    info.boardMv = 5000;
    board.SendPacket(qtxsim::Qtx60Model::BoardInfoPacket(info));
    // The board's status polls report the same from now on.
    model->SetBoardState({.firmware = 0x0102, .status = 7, .detect = true, .supplyMv = 5000});
    // Input bit 19, counted from zero, shows in DigIn20, counted from one.
    model->SetDigitalInputs(1u << 19);
    ASSERT_TRUE(UpdatedUntil([&] { return window->StatusText(0) == "Firmware V1.2"; }));
    EXPECT_EQ(window->StatusText(1), "Module Id: 7");
    EXPECT_EQ(window->StatusText(2), "Board Detect: 1");
    // Firmware 0x0102 reads "V1.2", and 5000 mV reads "5.0 V" with one decimal.
    EXPECT_EQ(window->StatusText(3), "Vboard: 5.0 V");
    EXPECT_TRUE(UpdatedUntil([&] { return Find<QCheckBox>("DigIn20")->isChecked(); }));
}

TEST_F(Qtx60WindowTest, UartTrafficShowsWhileTheWindowIsShownAndClearsOnANewRun) {
    window->show();
    window->Pages()->setCurrentWidget(window->Terminal());
    ASSERT_TRUE(driver->Uart().Logging());
    const uint8_t hello[] = {'h', 'i', 0};
    // Only the first two bytes are logged: 'h' and 'i' appear as hex 68 69, and time 1234 appears
    // as 1.234.
    driver->Uart().LogRx(hello, 2, 1234);
    window->Terminal()->UpdateScreen();
    EXPECT_TRUE(window->Terminal()->Log()->toPlainText().contains("[<=  1.234] 68 69"));
    driver->BeginRun(0);
    window->UpdateScreen();
    window->Terminal()->UpdateScreen();
    EXPECT_TRUE(window->Terminal()->Log()->toPlainText().isEmpty());
    window->hide();
    // Hiding the window turns UART logging off again.
    EXPECT_FALSE(driver->Uart().Logging());
}

TEST_F(Qtx60WindowTest, Screenshot) {
    model->SetDigitalInputs(0x5A0F3);
    for (int n = 1; n <= 8; ++n) model->SetAnalogInput(n, static_cast<uint16_t>(n * 1500));
    ASSERT_TRUE(UpdatedUntil([&] { return Find<QLineEdit>("AnaIn8")->text() == "12.000"; }));
    // Closing the link stops live replies. The fixed ack with sequence 42 then pins the reply
    // panel, and clearing the gaps zeroes any lost count it added, so the picture changes only
    // with the window.
    driver->CloseLink();
    const Bytes ack = WithChecksum({'o', 42});
    driver->OnLinkPacket(ack.data(), static_cast<int32_t>(ack.size()));
    driver->ClearSequenceGaps();
    window->UpdateScreen();
    SaveScreenshot(*window, "qtx60-window.png");
}

TEST_F(Qtx60WindowTest, UartPageScreenshot) {
    // The model takes Tx first, so 64 and 128 read as Rx = 128, Tx = 64.
    model->SetUartBuffers(64, 128);
    window->show();
    window->Pages()->setCurrentWidget(window->Terminal());
    ASSERT_TRUE(UartPageUntil(
        [&] { return Find<QLabel>("BufferSizeLabel")->text() == "Buffers: Rx = 128 bytes Tx = 64 bytes"; }));
    driver->CloseLink();
    const uint8_t hello[] = {'O', 'K', '\r', '\n'};
    driver->Uart().LogRx(hello, 4, 1234);
    const Bytes ack = WithChecksum({'o', 42});
    driver->OnLinkPacket(ack.data(), static_cast<int32_t>(ack.size()));
    driver->ClearSequenceGaps();
    window->UpdateScreen();
    window->Terminal()->UpdateScreen();
    SaveScreenshot(*window, "qtx60-uart.png");
}

}  // namespace
}  // namespace calvex::test
