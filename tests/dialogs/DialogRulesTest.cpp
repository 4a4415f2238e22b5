// The dialogs' rules without Qt: the ASK count-down with the time handed in,
// the calibration value's text and what the reading looks like.
#include <gtest/gtest.h>

#include <vector>

#include "dialogs/AskCountdown.h"
#include "dialogs/CalibrationRules.h"

namespace calvex {
namespace {

// What the label shows at each tick and how long each tick waited.
struct Trace {
    std::vector<int32_t> shown;
    int32_t elapsed = 0;
};

// Records the label before ticking and after every Tick() that returns false, and sums Interval()
// as the time waited; the 100-tick cap keeps a count-down that never ends from hanging the test.
Trace RunOut(TAskCountdown& countdown) {
    Trace trace;
    trace.shown.push_back(countdown.SecondsShown());
    for (int i = 0; i < 100 && countdown.Running(); ++i) {
        trace.elapsed += countdown.Interval();
        if (!countdown.Tick()) trace.shown.push_back(countdown.SecondsShown());
    }
    return trace;
}

TEST(AskCountdown, EndsAfterTheTimeOutCountingDownWholeSeconds) {
    TAskCountdown countdown(2500);
    const Trace trace = RunOut(countdown);
    // With 2500 ms the label counts 2, 1, 0 in whole seconds while the waits add up to exactly
    // 2500 ms.
    EXPECT_EQ((std::vector<int32_t>{2, 1, 0}), trace.shown);
    EXPECT_EQ(2500, trace.elapsed);
    EXPECT_FALSE(countdown.Running());
}

TEST(AskCountdown, RestartGivesTheFullTimeAgain) {
    TAskCountdown countdown(2500);
    countdown.Tick();
    countdown.Tick();
    // Two ticks bring the label to 0; Restart puts it back at 2 and gives a full 2500 ms of ticks
    // again.
    EXPECT_EQ(0, countdown.SecondsShown());
    countdown.Restart();
    EXPECT_EQ(2, countdown.SecondsShown());
    EXPECT_EQ(2500, RunOut(countdown).elapsed);
}

TEST(AskCountdown, NoTimeOutNeverEnds) {
    // Zero and negative time-outs both mean no count-down: it never runs and Tick never returns
    // true.
    for (const int32_t timeout : {0, -5}) {
        TAskCountdown countdown(timeout);
        EXPECT_FALSE(countdown.Running());
        EXPECT_FALSE(countdown.Tick());
    }
}

struct FormatCase {
    int32_t value, decimals;
    const char16_t* unit;
    const char16_t* text;
};

TEST(CalibrationText, DecimalsAndUnit) {
    // The unit is appended as given, with its own leading space; the last case is the most
    // negative int32, whose text must come out without overflow.
    const FormatCase cases[] = {
        {-1234, 2, u" V", u"-12.34 V"},
        {1234, 2, u"", u"12.34"},
        {5, 3, u" A", u"0.005 A"},
        {-5, 2, u"", u"-0.05"},
        {1234, 1, u" V", u"1234 V"},
        {-7, 0, u"", u"-7"},
        {-2147483647 - 1, 2, u"", u"-21474836.48"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(std::u16string(c.text), FormatCalibrationValue(c.value, c.decimals, c.unit)) << c.value;
}

struct LookCase {
    int32_t value, previous;
    int32_t track;
    bool inside;
    TIndicator direction;
};

TEST(CalibrationLook, TellsWhetherTheAdjustmentMovesTowardsTheLimits) {
    const LookCase cases[] = {
        {150, 90, 150, true, TIndicator::kHidden},       // inside
        {250, 240, 200, false, TIndicator::kAway},       // above and rising
        {230, 240, 200, false, TIndicator::kTowards},    // above and falling
        {230, 230, 200, false, TIndicator::kUnchanged},  // above, unchanged
        {50, 60, 100, false, TIndicator::kAway},         // below and falling
        {70, 60, 100, false, TIndicator::kTowards},      // below and rising
    };
    for (const LookCase& c : cases) {
        // The limits are fixed at 100 and 200: trackPosition is the reading clamped to them (250
        // gives 200, 50 gives 100), and the direction compares the reading with the previous one
        // only when it is outside.
        const TCalibrationLook look = LookOfReading(c.value, c.previous, 100, 200);
        EXPECT_EQ(c.track, look.trackPosition) << c.value;
        EXPECT_EQ(c.inside, look.inside) << c.value;
        EXPECT_EQ(c.direction, look.direction) << c.value;
    }
}

}  // namespace
}  // namespace calvex
