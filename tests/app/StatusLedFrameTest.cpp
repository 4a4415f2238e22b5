/*
 * Tests TfrStatusLeds through its child labels, found by object name. Lights are compared by the
 * colour at pixel (12, 12) of each label's pixmap, not by fixed colour values. SetConnected and
 * SetPlaced take one state per head, where 0 lights green. SetVerdict takes a verdict and whether
 * to show it. Redraws counts light drawings, so tests can prove that an unchanged light is not
 * drawn again.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>

#include "QStringPrinter.h"
#include "Screenshot.h"
#include "sessions/StatusLedFrame.h"

namespace {

class StatusLedFrameTest : public ::testing::Test {
protected:
    // The names used must exist as QLabel children of the frame.
    QLabel* Find(const char* name) { return frame.findChild<QLabel*>(QString::fromLatin1(name)); }
    // The colour at (12, 12) of the label's pixmap is taken as the light's colour.
    QRgb Centre(const char* name) { return Find(name)->pixmap().toImage().pixel(12, 12); }

    TfrStatusLeds frame;
};

TEST_F(StatusLedFrameTest, StartsIdle) {
    // Red connected lights, grey placed lights, grey verdict without text.
    const QRgb red = Centre("ComLed1");
    const QRgb grey = Centre("PresentLed1");
    EXPECT_NE(red, grey);
    EXPECT_EQ(Centre("ComLed3"), red);
    EXPECT_EQ(Centre("PresentLed3"), grey);
    EXPECT_EQ(Centre("VerdictLed"), grey);
    EXPECT_TRUE(Find("VerdictText")->isHidden());
    EXPECT_EQ(Find("PlacedLabel")->text(), QStringLiteral("Placed"));
    EXPECT_EQ(Find("ConnLabel")->text(), QStringLiteral("Connected"));
    EXPECT_EQ(Find("ComLed2")->toolTip(),
              QStringLiteral("Indicates whether Test Head 2 is connected to the PC or not"));
    EXPECT_EQ(Find("PresentLed1")->toolTip(),
              QStringLiteral("Indicates whether Test Head 1 is placed on the UUT or not"));
}

TEST_F(StatusLedFrameTest, UnchangedLightsAreNotDrawnAgain) {
    const int before = frame.Redraws();
    frame.SetConnected(0, 0, 0);
    // All three connected lights change from their idle red to green, giving three drawings.
    EXPECT_EQ(frame.Redraws(), before + 3);
    frame.SetConnected(0, 0, 0);
    EXPECT_EQ(frame.Redraws(), before + 3);
    frame.SetPlaced(4, 4, 4);
    EXPECT_EQ(frame.Redraws(), before + 3) << "the idle placed lights are already shown";
    // Only head 2 changes, from grey to green, yet the count rises by three, so a call that
    // changes a light draws all three lights of its group.
    frame.SetPlaced(4, 0, 4);
    EXPECT_EQ(frame.Redraws(), before + 6);
    // The green of a placed light is the same colour as the green of a connected light.
    EXPECT_EQ(Centre("PresentLed2"), Centre("ComLed1")) << "green";
}

TEST_F(StatusLedFrameTest, AnyOtherStateIsRed) {
    // State 0 lights head 1 green, which becomes the reference colour.
    frame.SetConnected(0, 7, 4);
    const QRgb green = Centre("ComLed1");
    // State 1 gives all heads the same colour, and that colour is not green.
    frame.SetConnected(1, 1, 1);
    EXPECT_EQ(Centre("ComLed1"), Centre("ComLed2"));
    EXPECT_NE(Centre("ComLed1"), green);
}

struct VerdictCase {
    int verdict;
    const char* text;
};

TEST_F(StatusLedFrameTest, VerdictLightAndText) {
    const VerdictCase cases[] = {
        {0, "All tests passed"}, {1, "Test(s) failed"},      {2, "Test(s) running"},
        {3, "Test(s) running"},  {4, "No test(s) executed"},
    };
    // A hidden verdict 4 gives the reference colour of a light that shows nothing.
    frame.SetVerdict(4, false);
    const QRgb hidden = Centre("VerdictLed");
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.verdict);
        // Each known verdict lights up and shows its text; hiding it again returns to the
        // reference colour and hides the text.
        frame.SetVerdict(c.verdict, true);
        EXPECT_EQ(Find("VerdictText")->text(), QString::fromUtf8(c.text));
        EXPECT_FALSE(Find("VerdictText")->isHidden());
        EXPECT_NE(Centre("VerdictLed"), hidden);
        frame.SetVerdict(c.verdict, false);
        EXPECT_EQ(Centre("VerdictLed"), hidden);
        EXPECT_TRUE(Find("VerdictText")->isHidden());
    }
}

TEST_F(StatusLedFrameTest, SameVerdictDrawsOnce) {
    const int before = frame.Redraws();
    // Starting from the idle hidden light, showing verdict 4 draws the light once.
    frame.SetVerdict(4, true);
    EXPECT_EQ(frame.Redraws(), before + 1);
    EXPECT_EQ(Find("VerdictText")->text(), QStringLiteral("No test(s) executed"));
    const QRgb blue = Centre("VerdictLed");
    frame.SetVerdict(4, true);
    EXPECT_EQ(frame.Redraws(), before + 1);
    frame.SetVerdict(3, true);
    // Verdict 3 (running) is drawn in the same blue as verdict 4; the count is not checked here.
    EXPECT_EQ(Centre("VerdictLed"), blue) << "running is blue too";
}

TEST_F(StatusLedFrameTest, UnknownVerdictOnlyShowsTheText) {
    frame.SetVerdict(1, false);
    const int before = frame.Redraws();
    const QRgb light = Centre("VerdictLed");
    // 7 is no known verdict: the text is shown again with the last known one, "Test(s) failed"
    // from verdict 1, and the light is not drawn.
    frame.SetVerdict(7, true);
    EXPECT_FALSE(Find("VerdictText")->isHidden());
    EXPECT_EQ(Find("VerdictText")->text(), QStringLiteral("Test(s) failed"));
    EXPECT_EQ(Centre("VerdictLed"), light);
    EXPECT_EQ(frame.Redraws(), before);
}

TEST_F(StatusLedFrameTest, LightsAreCentredVertically) {
    // A height of 301 puts the centre at 150. The tops expected at 138 lie 12 above it, the half
    // of a 24-pixel light.
    frame.resize(600, 301);
    frame.show();
    // Processing the events lets the layout run after show, so the positions are final.
    QCoreApplication::processEvents();
    for (const char* name : {"VerdictLed", "PresentLed1", "ComLed3"})
        EXPECT_EQ(Find(name)->mapTo(&frame, QPoint(0, 0)).y(), 138) << name;
    QLabel* label = Find("ConnLabel");
    // The caption is centred on the same line: its top is half its own height above 150.
    EXPECT_EQ(label->mapTo(&frame, QPoint(0, 0)).y(), 150 - label->height() / 2);
}

TEST_F(StatusLedFrameTest, Screenshot) {
    // A mix of states for the saved picture; this test checks nothing itself.
    frame.SetConnected(0, 1, 4);
    frame.SetPlaced(0, 4, 4);
    frame.SetVerdict(1, true);
    frame.resize(640, 40);
    SaveScreenshot(frame, "status-lights.png");
}

}  // namespace
