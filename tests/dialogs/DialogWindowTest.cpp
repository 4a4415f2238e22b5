// The script dialogs' Qt windows offscreen: the tests click and type into
// them and fire their timers in place of waiting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <thread>
#include <vector>

#include "Screenshot.h"
#include "dialogs/AskDialogWindow.h"
#include "dialogs/CalibrationWindow.h"
#include "dialogs/MessageBoxWindow.h"

namespace calvex {
namespace {

// Finds a descendant by object name; a missing one is a non-fatal failure that names it, and the
// pointer returned is null.
template <class T>
T* Child(QWidget* form, const char* name) {
    T* child = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(nullptr, child) << name;
    return child;
}

class AskWindowTest : public ::testing::Test {
protected:
    // Sets the window up with a callback that records each answer in order, passing the kind,
    // message, an empty string and the time-out as given, then shows it.
    TAskForm* Open(int32_t kind, int32_t timeoutMs, std::u16string message = u"Is the green LED on?") {
        window.Setup([this](int32_t answer) { answers.push_back(answer); }, {kind, std::move(message), u"", timeoutMs});
        window.Show();
        return window.Form();
    }

    TAskDialogWindow window;
    std::vector<int32_t> answers;
};

TEST_F(AskWindowTest, NoGivesResultZeroAndAnswerTwo) {
    TAskForm* form = Open(kAskYesNo, 0);
    ASSERT_TRUE(form->isVisible());
    // isVisibleTo(form) tells whether the OK panel would show along with the form, so a yes/no
    // question keeps it hidden.
    EXPECT_FALSE(Child<QWidget>(form, "OkPanel")->isVisibleTo(form));
    QTest::mouseClick(Child<QPushButton>(form, "NoButton"), Qt::LeftButton);
    EXPECT_EQ(std::vector<int32_t>{kAnswerNoCancel}, answers);
    EXPECT_EQ(0, window.Result());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(AskWindowTest, InputOkIsDisabledUntilThereIsText) {
    TAskForm* form = Open(kAskInput, 0);
    auto* ok = Child<QPushButton>(form, "OkButton");
    auto* input = Child<QLineEdit>(form, "Input");
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(input, "SN-42");
    EXPECT_TRUE(ok->isEnabled());
    // Backspace removes the 2 and the 7 replaces it, so the accepted text is SN-47.
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClicks(input, "7");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(std::vector<int32_t>{kAnswerOkYes}, answers);
    EXPECT_EQ(1, window.Result());
    EXPECT_EQ(u"SN-47", window.Answer());
}

TEST_F(AskWindowTest, CtrlEnterAnswersOnlyWithText) {
    TAskForm* form = Open(kAskInput, 0);
    auto* input = Child<QLineEdit>(form, "Input");
    // Ctrl+Return with an empty input must not answer; once there is text it answers like OK.
    QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(answers.empty());
    QTest::keyClicks(input, "x");
    QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(std::vector<int32_t>{kAnswerOkYes}, answers);
}

TEST_F(AskWindowTest, EscapeDoesNotCloseTheQuestion) {
    TAskForm* form = Open(kAskOk, 0);
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(answers.empty());
}

TEST_F(AskWindowTest, TimesOutAfterTheCountDownAndAKeyRestartsIt) {
    TAskForm* form = Open(kAskInput, 2500);
    auto* count = Child<QLabel>(form, "DownCount");
    EXPECT_EQ("2", count->text());
    // OnTimer is called directly in place of the timer firing, so each call is one tick.
    form->OnTimer();
    EXPECT_EQ("1", count->text());
    // Any key in the input restarts the count-down at 2; the typed lowercase a stays as the
    // answer.
    QTest::keyClick(Child<QLineEdit>(form, "Input"), Qt::Key_A);
    EXPECT_EQ("2", count->text());
    form->OnTimer();
    form->OnTimer();
    EXPECT_EQ("0", count->text());
    EXPECT_TRUE(answers.empty());
    // The tick after the label reaches 0 is the one that times out, giving Result -1 and hiding
    // the form.
    form->OnTimer();
    EXPECT_EQ(std::vector<int32_t>{kAnswerTimedOut}, answers);
    EXPECT_EQ(-1, window.Result());
    EXPECT_EQ(u"a", window.Answer());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(AskWindowTest, WithoutTimeOutThereIsNoCountDown) {
    TAskForm* form = Open(kAskOk, 0);
    EXPECT_FALSE(Child<QLabel>(form, "DownCount")->isVisibleTo(form));
    form->OnTimer();
    EXPECT_TRUE(answers.empty());
}

TEST_F(AskWindowTest, HideFromAnotherThreadIsQueuedToTheForm) {
    TAskForm* form = Open(kAskOk, 0);
    // Hide runs on another thread and is joined first; the form only hides once processEvents
    // delivers the queued call.
    std::thread([this] { window.Hide(); }).join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(answers.empty());  // an abort hides without answering
}

TEST_F(AskWindowTest, Screenshot) {
    // The screenshot captures a two-line message with a running count-down.
    TAskForm* form = Open(kAskYesNo, 2500, u"Is the green LED on?\nLook at D4 next to the connector.");
    SaveScreenshot(*form, "ask-dialog.png");
}

class CalibrationWindowTest : public ::testing::Test {
protected:
    // The sample callback records each (kind, channel) it is asked for and returns whatever
    // reading holds at that moment, so tests set reading before OnSample to drive the display.
    TCalibrationForm* Open(TCalibrationSetup setup) {
        window.Setup([this](int32_t answer) { answers.push_back(answer); },
                     [this](int32_t kind, int32_t channel) {
                         sampled.push_back({kind, channel});
                         return reading;
                     },
                     setup);
        window.Show();
        return window.Form();
    }

    TCalibrationWindow window;
    std::vector<int32_t> answers;
    std::vector<std::pair<int32_t, int32_t>> sampled;
    // The reading returned until a test sets another.
    TReading reading = TReading::Of(0);
};

TEST_F(CalibrationWindowTest, GivenValueIsShownWithItsDecimals) {
    // Limits -1500 and 1500 with 2 decimals show as -15.00 V and 15.00 V; a given value comes from
    // SetValue, and the sampler is never asked.
    TCalibrationForm* form = Open({u"Adjust the reference", kCalibrateGiven, -1, -1500, 1500, u" V", 2});
    window.SetValue(-1234);
    form->OnSample();
    EXPECT_EQ("-12.34 V", Child<QLabel>(form, "ValueLabel")->text());
    EXPECT_EQ("-15.00 V", Child<QLabel>(form, "MinLabel")->text());
    EXPECT_TRUE(sampled.empty());  // the statement gives the value
}

TEST_F(CalibrationWindowTest, AnalogReadingIsSampledAndColoured) {
    // Channel 3 with limits 900 to 1100 and no decimals; analog readings are shown with mV
    // appended.
    TCalibrationForm* form = Open({u"Trim R5", kCalibrateAnalog, 3, 900, 1100, u"", 0});
    auto* box = Child<QWidget>(form, "ValueBox");
    auto* direction = Child<QWidget>(form, "DirectionIndicator");
    reading = TReading::Of(1200);
    form->OnSample();
    EXPECT_EQ("1200 mV", Child<QLabel>(form, "ValueLabel")->text());
    // 1200 lies above 1100: the box turns red and the slider stops at the upper limit.
    EXPECT_EQ(QColor(255, 0, 0), box->palette().color(QPalette::Window));
    EXPECT_EQ(1100, Child<QSlider>(form, "Indicator")->value());
    reading = TReading::Of(1150);
    // From 1200 to 1150 the reading is still above the limits but falling, so the direction shows
    // green.
    form->OnSample();
    EXPECT_TRUE(direction->isVisibleTo(form));
    EXPECT_EQ(QColor(0, 255, 0), direction->palette().color(QPalette::Window));  // falling towards the limits
    reading = TReading::Of(1000);
    // 1000 is inside the limits: the box is green, the direction hides and the value is stored.
    form->OnSample();
    EXPECT_EQ(QColor(0, 255, 0), box->palette().color(QPalette::Window));
    EXPECT_FALSE(direction->isVisibleTo(form));
    EXPECT_EQ(1000, window.Value());
    EXPECT_EQ((std::pair<int32_t, int32_t>{kCalibrateAnalog, 3}), sampled.back());
}

TEST_F(CalibrationWindowTest, OkAndCancelAnswerAndSetDone) {
    // The same window is reopened for each button; answers is cleared so each pass sees only its
    // own answer.
    for (const bool ok : {true, false}) {
        answers.clear();
        TCalibrationForm* form = Open({u"Trim", kCalibrateAnalog, 1, 0, 10, u"", 0});
        EXPECT_FALSE(window.Done());
        QTest::mouseClick(Child<QPushButton>(form, ok ? "OkButton" : "CancelButton"), Qt::LeftButton);
        EXPECT_EQ(std::vector<int32_t>{ok ? kAnswerOkYes : kAnswerNoCancel}, answers);
        EXPECT_EQ(ok ? kCalibrationOk : kCalibrationCancelled, window.State());
        EXPECT_TRUE(window.Done());
        EXPECT_FALSE(form->isVisible());
    }
}

// An input that gives no value (a bad channel, a silent board) shows "no
// value", and neither OK nor Return accepts it; a value, a negative one
// too, is shown and accepted. Only Cancel ends a dialog without a value.
struct SampleCase {
    const char* name;
    int32_t inputKind;
    TReading reading;
    const char* shown;
};

// Makes gtest print a case by its name alone.
void PrintTo(const SampleCase& c, std::ostream* out) { *out << c.name; }

// Joins the calibration fixture with a SampleCase parameter.
class CalibrationSampleTable : public CalibrationWindowTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(CalibrationSampleTable, AValueIsShownAndAcceptedNoValueNeverIs) {
    const SampleCase& c = GetParam();
    reading = c.reading;
    // The reading is set before Open, so the sample taken at opening already decides the label and
    // OK.
    TCalibrationForm* form = Open({u"Trim", c.inputKind, 1, -10, 10, u"", 0});
    EXPECT_EQ(QString::fromLatin1(c.shown), Child<QLabel>(form, "ValueLabel")->text());
    auto* ok = Child<QPushButton>(form, "OkButton");
    EXPECT_EQ(c.reading.Ok(), ok->isEnabled());
    // Return goes to the focused widget, or to the form when nothing has focus; both it and the
    // click must do nothing without a value.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form, Qt::Key_Return);
    QTest::mouseClick(ok, Qt::LeftButton);
    if (c.reading.Ok()) {
        EXPECT_EQ(std::vector<int32_t>{kAnswerOkYes}, answers);
        EXPECT_EQ(c.reading.value, window.Value());
        EXPECT_EQ(kCalibrationOk, window.State());
        return;
    }
    EXPECT_TRUE(answers.empty()) << "no value was accepted";
    EXPECT_TRUE(form->isVisible());
    // Cancel still works after the refused attempts and records the cancelled state.
    QTest::mouseClick(Child<QPushButton>(form, "CancelButton"), Qt::LeftButton);
    EXPECT_EQ(std::vector<int32_t>{kAnswerNoCancel}, answers);
    EXPECT_EQ(kCalibrationCancelled, window.State());
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Readings, CalibrationSampleTable,
    ::testing::Values(SampleCase{"AnalogValue", kCalibrateAnalog, TReading::Of(5), "5 mV"},
                      SampleCase{"NegativeAnalogValue", kCalibrateAnalog, TReading::Of(-2), "-2 mV"},
                      SampleCase{"AnalogBadChannel", kCalibrateAnalog, TReading::Failed(kHwBadChannel), "no value"},
                      SampleCase{"AnalogSilentBoard", kCalibrateAnalog, TReading::Failed(kHwNoReply), "no value"},
                      SampleCase{"DigitalValue", kCalibrateDigital, TReading::Of(1), "1"},
                      SampleCase{"DigitalSilentBoard", kCalibrateDigital, TReading::Failed(kHwNoReply), "no value"}),
    [](const ::testing::TestParamInfo<SampleCase>& info) { return std::string(info.param.name); });

// A value that goes away takes OK with it; one that comes back brings it.
TEST_F(CalibrationWindowTest, OkFollowsWhetherThereIsAValue) {
    reading = TReading::Of(3);
    TCalibrationForm* form = Open({u"Trim", kCalibrateAnalog, 1, -10, 10, u"", 0});
    auto* ok = Child<QPushButton>(form, "OkButton");
    EXPECT_TRUE(ok->isEnabled());
    // A failed sample disables OK and shows no value, but the last stored value, 3, is kept.
    reading = TReading::Failed(kHwNoReply);
    form->OnSample();
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ("no value", Child<QLabel>(form, "ValueLabel")->text());
    EXPECT_EQ(3, window.Value()) << "no value is stored";
    // The next good sample re-enables OK, and accepting stores 4.
    reading = TReading::Of(4);
    form->OnSample();
    EXPECT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(4, window.Value());
    EXPECT_EQ(std::vector<int32_t>{kAnswerOkYes}, answers);
}

TEST_F(CalibrationWindowTest, HidingOtherwiseSetsDoneWithoutAnAnswer) {
    Open({u"Trim", kCalibrateGiven, -1, 0, 10, u"", 0});
    // Hide without a button press turns Done true while State stays kCalibrationOpen.
    window.Hide();
    EXPECT_TRUE(window.Done());
    EXPECT_EQ(kCalibrationOpen, window.State());
    EXPECT_TRUE(answers.empty());
}

TEST_F(CalibrationWindowTest, Screenshot) {
    reading = TReading::Of(1180);
    // 1180 is sampled at opening and 1150 next, so the shot shows a red box with the green falling
    // direction.
    TCalibrationForm* form = Open({u"Turn R5 until the reading is green", kCalibrateAnalog, 3, 900, 1100, u"", 0});
    reading = TReading::Of(1150);
    form->OnSample();
    SaveScreenshot(*form, "calibration-dialog.png");
}

TEST(MessageBoxWindow, ShowsTheTextAndStaysWhereMovedUntilReset) {
    // The box is shown without taking focus; once moved it keeps its place across Setup and Show
    // with new text, until SetResetMark makes the next Show place it anew.
    TMsgBoxWindow window;
    window.Setup(u"Place board 2 in the jig", u"");
    window.Show();
    TMsgBoxForm* form = window.Form();
    ASSERT_NE(nullptr, form);
    EXPECT_EQ("Place board 2 in the jig", Child<QLabel>(form, "Message")->text());
    EXPECT_FALSE(form->isActiveWindow());  // the program keeps the focus
    form->move(form->pos() + QPoint(40, 30));
    const QPoint moved = form->pos();
    window.Setup(u"Place board 3 in the jig", u"");
    window.Show();
    EXPECT_EQ(moved, form->pos());
    EXPECT_EQ("Place board 3 in the jig", Child<QLabel>(form, "Message")->text());
    window.SetResetMark();
    window.Show();
    EXPECT_NE(moved, form->pos());
    window.Hide();
    EXPECT_FALSE(form->isVisible());
}

TEST(MessageBoxWindow, Screenshot) {
    TMsgBoxWindow window;
    window.Setup(u"Remove the board and place the next one", u"");
    window.Show();
    SaveScreenshot(*window.Form(), "message-box.png");
}

}  // namespace
}  // namespace calvex
