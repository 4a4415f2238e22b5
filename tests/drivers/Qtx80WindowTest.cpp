// The QTX80 window against the simulated QTX80: hand actions and the packets
// they put on the wire, status texts from the board's replies, the service
// page and the supply calibration, and its picture.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <chrono>

#include "BoardWindowFixture.h"
#include "Qtx80Fixture.h"
#include "ScopedSeam.h"
#include "Screenshot.h"
#include "SettingsFolder.h"
#include "screens/AccessBox.h"
#include "screens/Qtx80Window.h"
#include "screens/TerminalFrames.h"
#include "screens/WindowParts.h"

namespace calvex::test {
namespace {

// Reads four bytes little-endian from `at`. The top byte is shifted as uint32_t, so bit 31 cannot
// overflow an int. For example, bytes D0 07 00 00 give 2000.
uint32_t Long(const Bytes& p, size_t at) {
    return static_cast<uint32_t>(p[at] | p[at + 1] << 8 | p[at + 2] << 16) | static_cast<uint32_t>(p[at + 3]) << 24;
}

// Hold hands this window and the wire to the WindowHands helpers: Type, TypeKeys, Click, After and
// Find.
class Qtx80WindowTest : public Qtx80Board, public WindowHands {
protected:
    void SetUp() override {
        Qtx80Board::SetUp();
        settings.WriteKeys("[Keys]\nSerialNumberAccessCode=11111\nVrefAccessCode=22222\n");
        auto made = std::make_unique<TQtx80Window>(*driver, kQtx80WindowRow);
        window = made.get();
        driver->AttachWindow(std::move(made));
        Hold(window, &wire);
    }
    // Commands queued by the window leave with the next poll; the wire then
    // shows whether one matching `match` went out.
    bool SentAny(size_t from, const Match& match) {
        // EXPECT rather than ASSERT, because ASSERT cannot return from a function that returns
        // bool.
        EXPECT_TRUE(board.WaitForPackets(board.ReceivedCount() + kPollsAfterAClick, 2000));
        return !wire.Since(from, match).empty();
    }

    SettingsFolder settings;
    TQtx80Window* window = nullptr;
};

struct SupplyCase {
    const char* typed;
    int32_t sentMv;
    const char* editAfter;
};

// "30" and "70" are held to 24000 mV, while "1" and "0.5" are raised to 1240. "2,5" reads the
// comma as a decimal point. The current, 0.5, always goes out as 500 mA at byte 5. The edit is
// rewritten in volts with what was sent.
TEST_F(Qtx80WindowTest, SupplySetSendsTheClampedVoltageAndRewritesTheEdit) {
    const SupplyCase cases[] = {
        {"30", 24000, "24"}, {"1", 1240, "1.24"}, {"0.5", 1240, "1.24"}, {"2,5", 2500, "2.5"}, {"70", 24000, "24"},
    };
    for (const SupplyCase& c : cases) {
        Type("SetVoltageSupply1", QString::fromLatin1(c.typed));
        Type("SetCurrentSupply1", QStringLiteral("0.5"));
        const auto sent = After([&] { Click("SetSupply1Button"); }, Letter('a'));
        ASSERT_TRUE(sent) << c.typed;
        EXPECT_EQ((*sent)[2], 1) << c.typed;
        EXPECT_EQ(Word(*sent, 3), c.sentMv) << c.typed;
        EXPECT_EQ(Word(*sent, 5), 500) << c.typed;
        EXPECT_EQ(Find<QLineEdit>("SetVoltageSupply1")->text(), QString::fromLatin1(c.editAfter)) << c.typed;
    }
}

// Unlike the supplies there is no 1240 floor, so "-5" sends 0. "24.0004" is held to 24000 and the
// edit shows "24".
TEST_F(Qtx80WindowTest, GroupVoltageSetIsHeldToTheBoardsRangeAndShowsWhatWasSent) {
    const SupplyCase cases[] = {
        {"70", 24000, "24"}, {"-5", 0, "0"}, {"3.3", 3300, "3.3"}, {"2,5", 2500, "2.5"}, {"24.0004", 24000, "24"},
    };
    for (const SupplyCase& c : cases) {
        Type("SetGroupVoltage2", QString::fromLatin1(c.typed));
        const auto sent = After([&] { Click("ConfigGroupButton2"); }, Letter('b'));
        ASSERT_TRUE(sent) << c.typed;
        EXPECT_EQ((*sent)[2], 2) << c.typed;
        EXPECT_EQ(Word(*sent, 3), c.sentMv) << c.typed;
        EXPECT_EQ(Find<QLineEdit>("SetGroupVoltage2")->text(), QString::fromLatin1(c.editAfter)) << c.typed;
    }
}

// Return in each edit sends the same packet that the edit's Set would. Byte 2, or byte 3 for PWM,
// carries the channel.
TEST_F(Qtx80WindowTest, EnterInAnEditPressesItsSet) {
    struct Case {
        const char* edit;
        const char* typed;
        Match match;
        std::function<void(const Bytes&)> check;
    };
    const Case cases[] = {
        {"SetVoltageSupply1", "5", Letter('a'),
         [](const Bytes& p) {
             EXPECT_EQ(p[2], 1);
             EXPECT_EQ(Word(p, 3), 5000);
         }},
        {"SetCurrentSupply2", "1", Letter('a'),
         [](const Bytes& p) {
             EXPECT_EQ(p[2], 2);
             EXPECT_EQ(Word(p, 5), 1000);
         }},
        {"SetGroupVoltage4", "3.3", Letter('b'),
         [](const Bytes& p) {
             EXPECT_EQ(p[2], 4);
             EXPECT_EQ(Word(p, 3), 3300);
         }},
        {"SetPwmDuty2", "25", Letter('m', 1),
         [](const Bytes& p) {
             EXPECT_EQ(p[3], 2);
             EXPECT_EQ(p[8], 25);
         }},
        {"SetPwmFrequency", "2000", Letter('m', 1),
         [](const Bytes& p) {
             EXPECT_EQ(p[3], 1);
             EXPECT_EQ(Long(p, 4), 2000u);
         }},
    };
    for (const Case& c : cases) {
        const auto sent = After([&] { TypeKeys(c.edit, QString::fromLatin1(c.typed), Qt::Key_Return); }, c.match);
        ASSERT_TRUE(sent) << c.edit;
        c.check(*sent);
    }
}

// 24 V at 3 A would be 72 W, above the 45 W limit. The current sent is 45000000 / 24000 = 1875 mA,
// and only supply 2 shows the text.
TEST_F(Qtx80WindowTest, PowerAboveTheLimitShowsTheLimitText) {
    Type("SetVoltageSupply2", QStringLiteral("24"));
    Type("SetCurrentSupply2", QStringLiteral("3"));
    const auto sent = After([&] { Click("SetSupply2Button"); }, Letter('a'));
    ASSERT_TRUE(sent);
    EXPECT_EQ(Word(*sent, 5), 45000000 / 24000);
    window->UpdateScreen();
    EXPECT_EQ(Find<QLabel>("PowerLabel2")->text(), "Power is limited to 45 W");
    EXPECT_EQ(Find<QLabel>("PowerLabel1")->text(), "");
}

TEST_F(Qtx80WindowTest, HandControlsSendTheirPackets) {
    struct Case {
        const char* name;
        std::function<void()> act;
        Match match;
        std::function<void(const Bytes&)> check;
    };
    // Each case acts and then checks the first matching packet. Box G2_3 sets mask 0x0004 in group
    // 2. An empty duty sends frequency 0.
    const Case cases[] = {
        {"bit box", [&] { Click("G2_3"); }, Letter('e'),
         [](const Bytes& p) {
             EXPECT_EQ(p[2], 2);
             EXPECT_EQ(Word(p, 3), 0x0004);
         }},
        {"group voltage",
         [&] {
             Type("SetGroupVoltage3", "5");
             Click("ConfigGroupButton3");
         },
         Letter('b'),
         [](const Bytes& p) {
             EXPECT_EQ(p[2], 3);
             EXPECT_EQ(Word(p, 3), 5000);
         }},
        {"pwm set",
         [&] {
             Type("SetPwmFrequency", "1000");
             Type("SetPwmDuty2", "20");
             Click("ConfigPwmButton2");
         },
         Letter('m', 1),
         [](const Bytes& p) {
             EXPECT_EQ(p[3], 2);
             EXPECT_EQ(Long(p, 4), 1000u);
             EXPECT_EQ(p[8], 20);
         }},
        {"pwm duty not a number",
         [&] {
             Type("SetPwmDuty1", "");
             Click("ConfigPwmButton1");
         },
         Letter('m', 1),
         [](const Bytes& p) {
             EXPECT_EQ(p[3], 1);
             EXPECT_EQ(Long(p, 4), 0u);
         }},
        {"pwm on", [&] { Click("Pwm1"); }, Letter('m', 2), [](const Bytes& p) { EXPECT_EQ(p[3], 1); }},
        {"supply 1 on", [&] { Click("Supply1OnOffButton"); }, Letter('f'),
         [](const Bytes& p) {
             EXPECT_EQ(p[2], 1);
             EXPECT_EQ(p[3], 1);
         }},
        {"counter edge", [&] { Click("Counter3Neg"); }, Letter('m', 3),
         [](const Bytes& p) {
             EXPECT_EQ(p[3], 3);
             EXPECT_EQ(p[5], 0);
         }},
    };
    for (const Case& c : cases) {
        const auto sent = After(c.act, c.match);
        ASSERT_TRUE(sent) << c.name;
        c.check(*sent);
    }
    // An edge choice leaves the mode choice alone.
    EXPECT_TRUE(Find<QRadioButton>("Counter3Counter")->isChecked());
}

TEST_F(Qtx80WindowTest, CounterButtonsReturnAtOnceWhenTheBoardIsSilent) {
    // The simulated board ignores commands from here on.
    model->SetIgnoreCommands(true);
    const auto start = std::chrono::steady_clock::now();
    Click("Cnt1ResetButton");
    Click("Counter2Pulse");
    // Both clicks together must return within 500 ms, although the board will never answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    // The packets still reach the wire.
    EXPECT_TRUE(wire.WaitFor(0, Letter('m', 4)));
    EXPECT_TRUE(wire.WaitFor(0, Letter('m', 3)));
}

TEST_F(Qtx80WindowTest, StatusBarShowsTheBoardsReplies) {
    // Each field set here appears in one status panel, for example firmware 0x0102 as "V1.2" and
    // 12300 mV as "12.3 V".
    qtxsim::Qtx80Model::BoardInfo info;
    info.serial = 4711;
    info.firmware = 0x0102;
    info.status = 3;
    info.detect = true;
    info.supplyMv = 12300;
    info.expansion = 1;
    info.coverClosed = true;
    model->SetBoardState(info);
    model->ReportBoardInfo();
    ASSERT_TRUE(UpdatedUntil([&] { return window->StatusText(1) == "4711"; }));
    EXPECT_EQ(window->StatusText(0), "Firmware V1.2\n");
    // The line break costs the bar no second line.
    window->show();
    EXPECT_EQ(Find<QLabel>("Panel0")->height(), Find<QLabel>("Panel1")->height());
    EXPECT_EQ(window->StatusText(2), "Module Id: 3");
    EXPECT_EQ(window->StatusText(3), "Board Detect: 1");
    EXPECT_EQ(window->StatusText(4), "Vboard: 12.3 V");
    EXPECT_EQ(window->StatusText(6), "Ext Id: 1");
    EXPECT_EQ(window->StatusText(7), "Cover closed");
    EXPECT_FALSE(Find<QWidget>("PowerSupply3_Box")->isHidden());
}

TEST_F(Qtx80WindowTest, AnOverloadShowsInRed) {
    // 250 mA on supply 1 with the overload flag set.
    model->SetSupply(1, 250, true, true);
    ASSERT_TRUE(UpdatedUntil([&] { return Find<QLabel>("StateLabel1")->text() == "OverLoad"; }));
    EXPECT_EQ(Find<QLabel>("StateLabel1")->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(Find<QLabel>("CurrentLabel1")->text(), "0.250 A");
}

TEST_F(Qtx80WindowTest, InputsShowLive) {
    // 0b101 sets inputs 1 and 3, so DigIn1 and DigIn3 are checked and DigIn2 is not.
    model->SetDigitalInputs(0b101);
    model->SetAnalogInput(4, 3300);
    ASSERT_TRUE(UpdatedUntil([&] { return Find<QLineEdit>("AnaIn4")->text() == "3.300"; }));
    EXPECT_TRUE(UpdatedUntil([&] { return Find<QCheckBox>("DigIn3")->isChecked(); }));
    EXPECT_TRUE(Find<QCheckBox>("DigIn1")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("DigIn2")->isChecked());
}

TEST_F(Qtx80WindowTest, ServicePageAsksForTheDescriptionAndWritesBehindItsCode) {
    window->show();
    QTabWidget* pages = window->Pages();
    // Showing the service page sends the description request, sub-command 10.
    const auto request = After([&] { pages->setCurrentWidget(Find<QWidget>("ProtectedSheet")); }, Letter('m', 10));
    EXPECT_TRUE(request);

    // The Vref code does not unlock the serial number; a wrong code sends nothing.
    const size_t from = wire.Count();
    // The Vref code and then a wrong code leave the page locked.
    Type("SerialNumber", "22222");
    Click("WriteSerialNumBtn");
    Type("SerialNumber", "12345");
    Click("WriteSerialNumBtn");
    EXPECT_EQ(Find<QPushButton>("WriteSerialNumBtn")->text(), "OK");
    EXPECT_FALSE(SentAny(from, Letter('m', 6)));

    Type("SerialNumber", "11111");
    Click("WriteSerialNumBtn");
    EXPECT_EQ(Find<QPushButton>("WriteSerialNumBtn")->text(), "Write");
    // Unlocking clears the code from the edit, so the value can be typed next.
    EXPECT_EQ(Find<QLineEdit>("SerialNumber")->text(), "");
    Type("SerialNumber", "123");
    const auto serial = After([&] { Click("WriteSerialNumBtn"); }, Letter('m', 6));
    ASSERT_TRUE(serial);
    // A serial number write is sub-command 6 with byte 3 = 2 and byte 5 = 4, and the value is 32
    // bits at byte 6.
    EXPECT_EQ((*serial)[3], 2);
    EXPECT_EQ((*serial)[5], 4);
    EXPECT_EQ(Long(*serial, 6), 123u);

    // Showing the page again locks it.
    pages->setCurrentIndex(0);
    pages->setCurrentWidget(Find<QWidget>("ProtectedSheet"));
    EXPECT_EQ(Find<QPushButton>("WriteSerialNumBtn")->text(), "OK");
}

TEST_F(Qtx80WindowTest, ServicePageLocksAgainWhenTheWindowShowsAgain) {
    window->show();
    window->Pages()->setCurrentWidget(Find<QWidget>("ProtectedSheet"));
    Type("Vref", "22222");
    Click("WriteVrefBtn");
    ASSERT_EQ(Find<QPushButton>("WriteVrefBtn")->text(), "Write");
    Click("CloseBtn");
    ASSERT_FALSE(window->isVisible());
    // Show() after closing sends the description request again and locks the page again.
    const auto request = After([&] { window->Show(); }, Letter('m', 10));
    EXPECT_TRUE(request);
    EXPECT_EQ(Find<QPushButton>("WriteVrefBtn")->text(), "OK");
    EXPECT_TRUE(Find<QLabel>("VrefLabel")->isVisible());
}

TEST_F(Qtx80WindowTest, LockedCodeShowsAsStars) {
    TypeKeys("SerialNumber", QStringLiteral("123"), Qt::Key_Tab);
    // The code edit echoes each character as a star.
    EXPECT_EQ(Find<QLineEdit>("SerialNumber")->displayText(), "***");
}

TEST_F(Qtx80WindowTest, TrackBarsTickEveryVoltAndTheUartFrameIsTitled) {
    for (int n = 1; n <= TQtx80Family::kAnalogOutputs; ++n) {
        const QSlider* bar = Find<QSlider>(Named("AnaOut%d", n).toLatin1().constData());
        EXPECT_NE(bar->tickPosition(), QSlider::NoTicks) << n;
        // A tick every 1000 units, one per volt, per the test's name.
        EXPECT_EQ(bar->tickInterval(), 1000) << n;
    }
    EXPECT_EQ(window->UartTerminal()->findChild<QGroupBox*>("MainBox")->title(), "UART");
}

TEST_F(Qtx80WindowTest, PastedLettersNeverReachANumberEdit) {
    QLineEdit* edit = Find<QLineEdit>("SerialNumber");
    edit->setFocus();
    // Typed letters are dropped: "12a3" leaves "123".
    QTest::keyClicks(edit, "12a3");
    EXPECT_EQ(edit->text(), "123");
    edit->clear();
    // Inserted text is filtered too, so "abc" leaves nothing.
    edit->insert(QStringLiteral("abc"));
    EXPECT_EQ(edit->text(), "");
}

TEST_F(Qtx80WindowTest, DescriptionIsCutToWholeCharacters) {
    // 31 characters of two bytes each: the text stops at 32 bytes.
    Type("Description", QString(31, QChar(0x00e9)));
    const auto sent = After([&] { Click("WrDescBtn"); }, Letter('m', 9));
    ASSERT_TRUE(sent);
    // 16 whole characters make 32 bytes, and a 17th would need 34. Byte 4, 33, counts those 32 and
    // the ending zero. The packet is 33 bytes plus 8 more.
    EXPECT_EQ((*sent)[4], 33);
    EXPECT_EQ(sent->size(), 33u + 8u);
    EXPECT_EQ(sent->back(), 0);
}

TEST_F(Qtx80WindowTest, CalibrationModeEndsAfterItsPeriodAndNoLeavesItOff) {
    bool answer = false;
    // Replaces the warning question while `ask` lives. Each answer comes from `answer` at the
    // moment it is asked.
    testsupport::ScopedSeam<TWarningQuestion> ask(WarningQuestion(), [&](QWidget*, const QString&) { return answer; });
    window->show();
    window->Pages()->setCurrentIndex(1);
    // A short period, so the mode ends within the 2000 wait below.
    window->SetCalibrationPeriod(100);
    QCheckBox* mode = Find<QCheckBox>("SupplyCalibration");
    // Answered No: the box stays unchecked and no panel shows.
    mode->click();
    EXPECT_FALSE(mode->isChecked());
    EXPECT_FALSE(Find<QWidget>("PS1CalPanel")->isVisible());

    answer = true;
    mode->click();
    EXPECT_TRUE(Find<QWidget>("PS2CalPanel")->isVisible());
    const auto sent = After([&] { Click("Curr2Cal3Btn"); }, Letter('m', 6));
    ASSERT_TRUE(sent);
    EXPECT_EQ((*sent)[3], 1);
    EXPECT_EQ((*sent)[4], 1);
    EXPECT_EQ((*sent)[5], 2);
    // With nothing typed, the supply 2 full-scale step sends 3000.
    EXPECT_EQ(Long(*sent, 6), 3000u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Find<QWidget>("PS2CalPanel")->isVisible(); }, 2000));
    EXPECT_FALSE(mode->isChecked());
}

TEST_F(Qtx80WindowTest, ScreenUpdateRunsOnlyWhileShown) {
    EXPECT_FALSE(window->Updating());
    // The manual screen both shows the window and starts its updates. Hiding the window stops
    // them.
    driver->ShowManualScreen();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Updating());
    window->hide();
    EXPECT_FALSE(window->Updating());
}

TEST_F(Qtx80WindowTest, Screenshot) {
    qtxsim::Qtx80Model::BoardInfo info;
    info.serial = 20261213;
    info.firmware = 0x0203;
    info.detect = true;
    info.supplyMv = 24100;
    model->SetBoardState(info);
    model->ReportBoardInfo();
    model->SetDigitalInputs(0x00A5C3);
    // Input n reads n × 700 mV, so input 16 reads 11200, shown as "11.200". That last input is
    // what the next line waits for.
    for (int n = 1; n <= 16; ++n) model->SetAnalogInput(n, static_cast<uint16_t>(n * 700));
    model->SetSupply(1, 120, true, false);
    driver->ConfigSupply(1, 5000, 500, true);
    driver->SetSupply(1, true, true);
    driver->SetDigital(1, 1, 8, 0x5A, true);
    driver->SetAnalog(2, 12000, true);
    ASSERT_TRUE(UpdatedUntil([&] { return Find<QLineEdit>("AnaIn16")->text() == "11.200"; }));
    ASSERT_TRUE(UpdatedUntil([&] { return window->StatusText(1) == "20261213"; }));
    // The reply count moves with every poll: frozen, so that the picture
    // changes only when the window does.
    driver->CloseLink();
    const Bytes ack = WithChecksum({'o', 42});
    driver->OnLinkPacket(ack.data(), static_cast<int32_t>(ack.size()));
    driver->ClearSequenceGaps();
    window->UpdateScreen();
    // 42 from the fed ack, and no gaps after ClearSequenceGaps.
    EXPECT_EQ(window->StatusText(5), "042 (0)");
    SaveScreenshot(*window, "qtx80-window.png");
}

}  // namespace
}  // namespace calvex::test
