// The calibration and service screens over a driver whose queued packets the
// test reads: what reaches the board for each hand action, and what does not.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ProbeDriver.h"
#include "ScopedSeam.h"
#include "SettingsFolder.h"
#include "platform/Settings.h"
#include "screens/BoardWindow.h"
#include "screens/FactoryScreens.h"

namespace calvex::test {
namespace {

// A driver whose supplies carry 2500 mA at most.
class CalibratedDriver : public TProbeDriver {
public:
    // This value becomes the full-scale field's initial text, "2500".
    int32_t GetSupplyMaxCurrent(int32_t) override { return 2500; }
};

struct Factory {
    uint8_t sub, channel, mode;
    uint32_t value;
};

// Drains the whole queue, keeping only packets of at least 11 bytes that start 'm', 6; later calls
// therefore see only packets queued since.
std::vector<Factory> Queued(TProbeDriver& driver) {
    std::vector<Factory> out;
    std::vector<uint8_t> p;
    while (driver.DequeuePacket(p) > 0) {
        if (p.size() < 11 || p[0] != 'm' || p[1] != 6) continue;
        out.push_back({p[3], p[4], p[5],
                       static_cast<uint32_t>(p[6] | p[7] << 8 | p[8] << 16) | static_cast<uint32_t>(p[9]) << 24});
    }
    return out;
}

class FactoryScreensTest : public ::testing::Test {
protected:
    // Both access codes are written before each test; one test rewrites them to drop the serial
    // code.
    FactoryScreensTest() { settings.WriteKeys("[Keys]\nSerialNumberAccessCode=11111\nVrefAccessCode=22222\n"); }
    SettingsFolder settings;
    CalibratedDriver driver;
};

TEST_F(FactoryScreensTest, ServiceWritesOnlyBehindItsOwnCode) {
    TService service;
    service.Execute(driver, QStringLiteral("Service settings 7"));
    EXPECT_EQ(service.Caption(), "Service settings 7");
    auto* serial = service.findChild<QLineEdit*>("SerialNumber");
    auto* write = service.findChild<QPushButton*>("WriteSerialNumBtn");
    EXPECT_EQ(serial->echoMode(), QLineEdit::Password);
    // The Vref code, then a wrong one: still locked, nothing queued.
    for (const char* typed : {"22222", "11112"}) {
        serial->setText(QString::fromLatin1(typed));
        write->click();
    }
    // The button still reads "OK", meaning the serial field is still locked.
    EXPECT_EQ(write->text(), "OK");
    EXPECT_TRUE(Queued(driver).empty());

    // The right code unlocks the field and the button changes to "Write"; the next click sends the
    // typed number as the serial.
    serial->setText(QStringLiteral("11111"));
    write->click();
    EXPECT_EQ(write->text(), "Write");
    serial->setText(QStringLiteral("123"));
    write->click();
    const std::vector<Factory> sent = Queued(driver);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sub, 2);
    EXPECT_EQ(sent[0].value, 123u);
    EXPECT_FALSE(driver.ResponsePending(TResponse::SwitchAck));

    auto* vref = service.findChild<QLineEdit*>("Vref");
    vref->setText(QStringLiteral("22222"));
    service.findChild<QPushButton*>("WriteVrefBtn")->click();
    // The Vref field is limited to 4 characters.
    EXPECT_EQ(vref->maxLength(), 4);
}

TEST_F(FactoryScreensTest, CalibrationAsksFirstAndNoLeavesItClosed) {
    bool answer = false;
    // For this scope the warning question returns whatever answer holds at the time it is asked.
    testsupport::ScopedSeam<TWarningQuestion> ask(WarningQuestion(), [&](QWidget*, const QString&) { return answer; });
    TSupplyCalibration calibration;
    // Declining leaves the screen hidden and queues nothing.
    EXPECT_FALSE(calibration.Execute(driver, QStringLiteral("Calibration of supply 101"), 0));
    EXPECT_FALSE(calibration.isVisible());
    EXPECT_TRUE(Queued(driver).empty());

    answer = true;
    ASSERT_TRUE(calibration.Execute(driver, QStringLiteral("Calibration of supply 101"), 0));
    EXPECT_TRUE(calibration.isVisible());
    EXPECT_EQ(calibration.findChild<QLineEdit*>("FullScaleValue")->text(), "2500");
    calibration.findChild<QPushButton*>("NullCalibration")->click();
    calibration.findChild<QLineEdit*>("FullScaleValue")->setText(QStringLiteral("1500"));
    calibration.findChild<QPushButton*>("FullScaleCalibration")->click();
    const std::vector<Factory> sent = Queued(driver);
    ASSERT_EQ(sent.size(), 2u);
    // The null step uses mode 0 and the full-scale step uses mode 2 with the typed value, both
    // under sub-command 1.
    EXPECT_EQ(sent[0].sub, 1);
    EXPECT_EQ(sent[0].mode, 0);
    EXPECT_EQ(sent[1].mode, 2);
    EXPECT_EQ(sent[1].value, 1500u);
}

// A full-scale current the field cannot hold is refused in a message box,
// answered here while its own loop runs, and nothing is queued.
TEST_F(FactoryScreensTest, FullScaleBeyondTheFieldIsRefusedWithAMessage) {
    testsupport::ScopedSeam<TWarningQuestion> ask(WarningQuestion(), [](QWidget*, const QString&) { return true; });
    TSupplyCalibration calibration;
    ASSERT_TRUE(calibration.Execute(driver, QStringLiteral("Calibration of supply 101"), 0));
    QLineEdit* value = calibration.findChild<QLineEdit*>("FullScaleValue");
    value->selectAll();
    // Eleven nines are typed, but the field keeps ten, so its limit is ten characters.
    QTest::keyClicks(value, QStringLiteral("99999999999"));
    EXPECT_EQ(value->text(), "9999999999");
    QString shown;
    // A zero-interval timer keeps firing inside the message box's own modal loop until a box is
    // active, then reads its text and presses OK.
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        answer.stop();
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    answer.start();
    // The click returns only after the message box has been closed.
    calibration.findChild<QPushButton*>("FullScaleCalibration")->click();
    EXPECT_TRUE(shown.contains("9999999999 mA")) << shown.toStdString();
    EXPECT_TRUE(Queued(driver).empty());
}

TEST_F(FactoryScreensTest, WithoutItsCodeTheServiceSaysWhereTheCodesAreLookedFor) {
    settings.WriteKeys("[Keys]\nVrefAccessCode=22222\n");
    TService service;
    service.Execute(driver, QStringLiteral("Service settings 7"));
    service.findChild<QLineEdit*>("SerialNumber")->setText(QStringLiteral("11111"));
    service.findChild<QPushButton*>("WriteSerialNumBtn")->click();
    // The machine-scope path of the keys file, as the label must name it.
    const QString keys = QString::fromStdString(
        platform::Settings::Instance().FileOf(platform::SettingsScope::Machine, platform::kKeysPath));
    EXPECT_EQ(service.findChild<QLabel*>("SerNrLabel")->text(), keys + " holds no SerialNumberAccessCode");
    EXPECT_EQ(service.findChild<QPushButton*>("WriteSerialNumBtn")->text(), "OK");
}

}  // namespace
}  // namespace calvex::test
