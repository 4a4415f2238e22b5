// The QTX60 window against the simulated QTX60: its hand controls, its
// status panels, the UART page's terminal frame and its picture.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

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

int32_t Word(const Bytes& p, size_t at) { return p[at] | p[at + 1] << 8; }

class Qtx60WindowTest : public SimBoardWindowTest<qtxsim::Qtx60Model, TQtx60, TQtx60Window> {
protected:
    Qtx60WindowTest() : SimBoardWindowTest(true, 4) {}
};

TEST_F(Qtx60WindowTest, CaptionAndSecondSupplyFromTheBoardTypeAtConstruction) {
    EXPECT_EQ(window->Caption(), "QTX60");
    EXPECT_FALSE(Find("PowerSupplyBox_2")->isHidden());
}

TEST_F(Qtx60WindowTest, SupplySetHoldsTheVoltageToTheBoardsRange) {
    const struct {
        const char* typed;
        int32_t mv;
    } cases[] = {{"30", 15000}, {"1", 1240}, {"abc", 0}, {"12.5", 12500}};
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

TEST_F(Qtx60WindowTest, StatusAndInputsFromTheBoard) {
    qtxsim::Qtx60Model::BoardInfo info;
    info.firmware = 0x0102;
    info.status = 7;
    info.detect = true;
    info.boardMv = 5000;
    board.SendPacket(qtxsim::Qtx60Model::BoardInfoPacket(info));
    // The board's status polls report the same from now on.
    model->SetBoardState({.firmware = 0x0102, .status = 7, .detect = true, .supplyMv = 5000});
    model->SetDigitalInputs(1u << 19);
    ASSERT_TRUE(UpdatedUntil([&] { return window->StatusText(0) == "Firmware V1.2"; }));
    EXPECT_EQ(window->StatusText(1), "Module Id: 7");
    EXPECT_EQ(window->StatusText(2), "Board Detect: 1");
    EXPECT_EQ(window->StatusText(3), "Vboard: 5.0 V");
    EXPECT_TRUE(UpdatedUntil([&] { return Find<QCheckBox>("DigIn20")->isChecked(); }));
}

TEST_F(Qtx60WindowTest, UartTrafficShowsWhileTheWindowIsShownAndClearsOnANewRun) {
    window->show();
    window->Pages()->setCurrentWidget(window->Terminal());
    ASSERT_TRUE(driver->Uart().Logging());
    const uint8_t hello[] = {'h', 'i', 0};
    driver->Uart().LogRx(hello, 2, 1234);
    window->Terminal()->UpdateScreen();
    EXPECT_TRUE(window->Terminal()->Log()->toPlainText().contains("[<=  1.234] 68 69"));
    driver->BeginRun(0);
    window->UpdateScreen();
    window->Terminal()->UpdateScreen();
    EXPECT_TRUE(window->Terminal()->Log()->toPlainText().isEmpty());
    window->hide();
    EXPECT_FALSE(driver->Uart().Logging());
}

TEST_F(Qtx60WindowTest, Screenshot) {
    model->SetDigitalInputs(0x5A0F3);
    for (int n = 1; n <= 8; ++n) model->SetAnalogInput(n, static_cast<uint16_t>(n * 1500));
    ASSERT_TRUE(UpdatedUntil([&] { return Find<QLineEdit>("AnaIn8")->text() == "12.000"; }));
    driver->CloseLink();
    const Bytes ack = WithChecksum({'o', 42});
    driver->OnLinkPacket(ack.data(), static_cast<int32_t>(ack.size()));
    driver->ClearSequenceGaps();
    window->UpdateScreen();
    SaveScreenshot(*window, "qtx60-window.png");
}

}  // namespace
}  // namespace calvex::test
