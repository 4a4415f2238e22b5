// The QTX50 window against the simulated QTX50: a supply box and the UART
// "Set" return at once even when the board withholds its acknowledgement,
// every edit that feeds a packet field held to the field's range, the
// settings the board does not take, the board's own supply in red outside
// its window, and its picture.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <array>
#include <chrono>
#include <functional>
#include <thread>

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

// A board that never answered has no readings; the window's update runs on
// the GUI thread and shows what is known without waiting for one.
class SilentQtx50WindowTest : public Qtx50WindowTest {
protected:
    void SetUp() override {
        board.SetSilent(true);
        Qtx50WindowTest::SetUp();
    }
};

TEST_F(SilentQtx50WindowTest, TheScreenUpdateDoesNotWaitForReadings) {
    const auto start = std::chrono::steady_clock::now();
    window->UpdateScreen();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(Find<QLineEdit>("AnaIn1")->text(), "0.000");
    EXPECT_EQ(driver->TestAnalog(1, TSample::Recent), TReading::Failed(kHwNoReply)) << "a script's reading still fails";
}

TEST_F(Qtx50WindowTest, GroupVoltagesAreRewrittenAndSent) {
    Find<QLineEdit>("GroupVoltage2")->setText(QStringLiteral("5"));
    Find<QLineEdit>("GroupVoltage3")->setText(QStringLiteral("2,5"));
    Find<QPushButton>("GroupVoltageConfig")->click();
    EXPECT_EQ(Find<QLineEdit>("GroupVoltage2")->text(), "5.000");
    EXPECT_EQ(Find<QLineEdit>("GroupVoltage3")->text(), "2.500");
    EXPECT_EQ(driver->GroupVoltage(2), 5000);
    EXPECT_EQ(driver->GroupVoltage(3), 2500);
    // Enter in a voltage edit presses the Set its typing made the default.
    TypeKeys("GroupVoltage1", QStringLiteral("2"), Qt::Key_Return);
    EXPECT_EQ(driver->GroupVoltage(1), 2000);
}

// A script's operation, on a thread of its own as on the engine's executer.
void OnExecuter(const std::function<void()>& operation) {
    std::thread executer(operation);
    executer.join();
}

// A script's supply configuration shows in the supply's box at the next
// screen update; what the user types stays until the next configuration,
// even one that repeats the voltage.
TEST_F(Qtx50WindowTest, AConfiguredSupplyVoltageShowsInItsBox) {
    const auto configure = [&](int supply, int32_t mv) {
        return After([&] { OnExecuter([&] { EXPECT_EQ(kHwOk, driver->ConfigSupply(supply, mv, 0, false)); }); },
                     Letter('Q'));
    };
    const auto shows = [&](const char* box, const char* text) {
        return UpdatedUntil([&] { return Find<QLineEdit>(box)->text() == text; });
    };
    const auto sent = configure(2, 12345);
    ASSERT_TRUE(sent);
    EXPECT_EQ(Word(*sent, 5), 12345);
    EXPECT_TRUE(shows("VoltageSupply2", "12.345")) << Find<QLineEdit>("VoltageSupply2")->text().toStdString();
    EXPECT_EQ(Find<QLineEdit>("VoltageSupply1")->text(), "0.000");

    TypeKeys("VoltageSupply2", QStringLiteral("7"), Qt::Key_End);
    window->UpdateScreen();
    EXPECT_EQ(Find<QLineEdit>("VoltageSupply2")->text(), "7");
    ASSERT_TRUE(configure(2, 12345));
    EXPECT_TRUE(shows("VoltageSupply2", "12.345")) << Find<QLineEdit>("VoltageSupply2")->text().toStdString();
    ASSERT_TRUE(configure(1, 5000));
    EXPECT_TRUE(shows("VoltageSupply1", "5.000")) << Find<QLineEdit>("VoltageSupply1")->text().toStdString();
}

// A script's UART configuration selects its rate (a rate the list lacks
// becomes its last entry) and shows its framing, threshold and time-out.
TEST_F(Qtx50WindowTest, AConfiguredUartShowsInItsBoxes) {
    auto* rates = Find<QComboBox>("BaudrateCombo");
    const int listed = rates->count();
    const auto shows = [&](const char* rate, bool stx, const char* threshold, const char* timeout) {
        return UpdatedUntil([&] {
            return rates->currentText() == rate && Find<QCheckBox>("StxMode")->isChecked() == stx &&
                   Find<QLineEdit>("RxThreshold")->text() == threshold &&
                   Find<QLineEdit>("RxTimeout")->text() == timeout;
        });
    };
    OnExecuter([&] { EXPECT_EQ(kHwOk, driver->ConfigSerial(1, 250, 0, 0, 0, 200, 7, 1, 0, false)); });
    EXPECT_TRUE(shows("250", true, "200", "7"));
    EXPECT_EQ(rates->count(), listed + 1);
    EXPECT_EQ(rates->itemText(listed), "250");
    OnExecuter([&] { EXPECT_EQ(kHwOk, driver->ConfigSerial(1, 4800, 0, 0, 0, 0, 255, 0, 0, false)); });
    EXPECT_TRUE(shows("4800", false, "0", "255"));
    EXPECT_EQ(rates->count(), listed + 1);
}

// What each edit sends and shows for the typed cases; the value just inside
// a voltage's range has more decimals than the board takes, rewritten with
// three. A voltage that is not a number is refused and the edit shows what
// the board holds.
using Sent = std::array<std::optional<int32_t>, kFieldCases>;
const Sent kVoltsMv = {kRefusedField, kRefusedField, 0, 24000, 24000, 24000, 24000, 23999};
const std::array<const char*, kFieldCases> kVoltsShown = {"0.000",  "0.000",  "0.000",  "24.000",
                                                          "24.000", "24.000", "24.000", "23.999"};
// The UART edits take digits only: "abc" leaves nothing, "-5" a 5, "1e9" 19.
const Sent kByteSent = {0, 0, 5, 19, 255, 255, 255, 255};
const std::array<const char*, kFieldCases> kByteShown = {"0", "0", "5", "19", "255", "255", "255", "255"};

const FieldEdit kFieldEdits[] = {
    {"VoltageSupply1", "SetSupply1", 'Q', 1, true, "23.9994", kVoltsMv, kVoltsShown},
    {"VoltageSupply2", "SetSupply2", 'Q', 5, true, "23.9994", kVoltsMv, kVoltsShown},
    {"GroupVoltage1", "GroupVoltageConfig", 'R', 1, true, "23.9994", kVoltsMv, kVoltsShown},
    {"GroupVoltage2", "GroupVoltageConfig", 'R', 3, true, "23.9994", kVoltsMv, kVoltsShown},
    {"GroupVoltage3", "GroupVoltageConfig", 'R', 5, true, "23.9994", kVoltsMv, kVoltsShown},
    {"GroupVoltage4", "GroupVoltageConfig", 'R', 7, true, "23.9994", kVoltsMv, kVoltsShown},
    {"RxThreshold", "UartConfigButton", 'S', 4, false, "255", kByteSent, kByteShown},
    {"RxTimeout", "UartConfigButton", 'S', 5, false, "255", kByteSent, kByteShown},
};

TEST_F(Qtx50WindowTest, EveryFieldEditIsHeldToItsFieldsRangeAndShowsWhatWasSent) {
    for (const FieldEdit& f : kFieldEdits) CheckFieldEdit(f, Letter(f.letter));
}

// Parity and "Polling only" are the panel's settings; the board's settings
// packet has no room for them.
TEST_F(Qtx50WindowTest, ParityAndPollingOnlyLeaveTheSettingsPacketAsItWas) {
    for (const char* control : {"ParityNone", "ParityOdd", "ParityEven", "Polling"})
        ASSERT_NE(Find<QAbstractButton>(control), nullptr);
    EXPECT_TRUE(Find<QRadioButton>("ParityNone")->isChecked());
    EXPECT_EQ(Find<QCheckBox>("Polling")->text(), "Polling only");
    const auto plain = After([&] { Click("UartConfigButton"); }, Letter('S'));
    ASSERT_TRUE(plain);
    for (const char* parity : {"ParityOdd", "ParityEven"}) {
        Click(parity);
        EXPECT_TRUE(Find<QRadioButton>(parity)->isChecked());
        EXPECT_FALSE(Find<QRadioButton>("ParityNone")->isChecked());
        Click("Polling");
        const auto sent = After([&] { Click("UartConfigButton"); }, Letter('S'));
        ASSERT_TRUE(sent) << parity;
        EXPECT_EQ(*sent, *plain) << parity;
    }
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
