// The QTX50 window against the simulated QTX50: a supply box and the UART
// "Set" return at once even when the board withholds its acknowledgement,
// the board's own supply in red outside its window, and its picture.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>

#include "BoardWindowFixture.h"
#include "Qtx50Model.h"
#include "Screenshot.h"
#include "SimBoard.h"
#include "UsbOverPty.h"
#include "platform/Text.h"
#include "qtx50/Qtx50.h"
#include "screens/Qtx50Window.h"

namespace calvex::test {
namespace {

class Qtx50WindowTest : public SimBoardWindowTest<qtxsim::Qtx50Model, TQtx50, TQtx50Window> {
protected:
    Qtx50WindowTest() : SimBoardWindowTest(false, 80) {}
};

TEST_F(Qtx50WindowTest, SupplyBoxAndUartSetReturnAtOnceWithoutAnAcknowledgement) {
    model->WithholdAcks(true);
    const auto start = std::chrono::steady_clock::now();
    Find<QCheckBox>("PowerSupply1")->click();
    Find<QPushButton>("UartConfigButton")->click();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_TRUE(driver->SupplyOn(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->LastConfig('U').empty(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->LastConfig('S').empty(); }, 3000));
}

TEST_F(Qtx50WindowTest, GroupVoltagesAreRewrittenAndSent) {
    Find<QLineEdit>("GroupVoltage2")->setText(QStringLiteral("5"));
    Find<QLineEdit>("GroupVoltage3")->setText(QStringLiteral("x"));
    Find<QPushButton>("GroupVoltageConfig")->click();
    EXPECT_EQ(Find<QLineEdit>("GroupVoltage2")->text(), "5.000");
    EXPECT_EQ(Find<QLineEdit>("GroupVoltage3")->text(), "0.0000");
    EXPECT_EQ(driver->GroupVoltage(2), 5000);
    EXPECT_EQ(driver->GroupVoltage(3), 0);
    // Enter in a voltage edit presses the Set its typing made the default.
    TypeKeys("GroupVoltage1", QStringLiteral("2"), Qt::Key_Return);
    EXPECT_EQ(driver->GroupVoltage(1), 2000);
}

TEST_F(Qtx50WindowTest, MainSupplyIsRedOutsideItsWindow) {
    const struct {
        int16_t mv;
        const char* text;
        bool red;
    } cases[] = {{24000, "24.0", false}, {22900, "22.9", true}, {25100, "25.1", true}, {23000, "23.0", false}};
    for (const auto& c : cases) {
        qtxsim::Qtx50Model::Status status;
        status.boardMv = c.mv;
        status.firmware = 0x0105;
        model->SetStatus(status);
        ASSERT_TRUE(UpdatedUntil([&] { return Find<QLabel>("MainSupply")->text() == c.text; })) << c.text;
        EXPECT_EQ(Find<QLabel>("MainSupply")->palette().color(QPalette::WindowText) == QColor(Qt::red), c.red)
            << c.text;
    }
    EXPECT_EQ(window->StatusText(0), "Firmware V1.5");
}

TEST_F(Qtx50WindowTest, Screenshot) {
    model->SetDigitalInputs(0xF0A5);
    for (int n = 1; n <= 8; ++n) model->SetAnalogInput(n, static_cast<int16_t>(n * 1250));
    model->SetSupplyCurrent(1, 420);
    driver->SetDigital(5, 1, 8, 0x3C, false);
    driver->SetAnalog(3, 5000, false);
    ASSERT_TRUE(UpdatedUntil([&] { return Find<QLineEdit>("AnaIn8")->text() == "10.000"; }));
    driver->CloseLink();
    // The poll counts move with time: reset, so the picture changes only with the window.
    Find<QPushButton>("ResetButton")->click();
    SaveScreenshot(*window, "qtx50-window.png");
}

}  // namespace
}  // namespace calvex::test
