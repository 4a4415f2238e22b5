/*
 * Pure formatting and classification for the calibration dialog, with no Qt types.
 */
#include "dialogs/CalibrationRules.h"

#include <cstdlib>
#include <string>

namespace calvex {
namespace {

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

// For -1234 with 2 decimals the divisor is 100, giving "12" and "34", so the result is "-12.34".
// For 5 with 3 decimals the fraction "5" is padded to "005", giving "0.005".
std::u16string FormatCalibrationValue(int32_t value, int32_t decimals, const std::u16string& unit) {
    if (decimals < 2) return Ascii(std::to_string(value)) + unit;
    // Beyond 9 places the divisor would leave 32 bits; no reading has them.
    const int32_t places = decimals > 9 ? 9 : decimals;
    int64_t divisor = 1;
    for (int32_t i = 0; i < places; ++i) divisor *= 10;
    // Taking the absolute value in 64 bits keeps INT32_MIN from overflowing.
    const int64_t magnitude = std::llabs(static_cast<int64_t>(value));
    std::string fraction = std::to_string(magnitude % divisor);
    fraction.insert(0, static_cast<size_t>(places) - fraction.size(), '0');
    return Ascii((value < 0 ? "-" : "") + std::to_string(magnitude / divisor) + "." + fraction) + unit;
}

// With limits 10 to 20, a value of 25 after 30 is above the window and falling, so it shows
// kTowards with the track at 20. A value of 15 is inside, so it shows kHidden and the box is
// green.
TCalibrationLook LookOfReading(int32_t value, int32_t previous, int32_t low, int32_t high) {
    if (value >= low && value <= high) return {value, true, TIndicator::kHidden};
    const bool above = value > high;
    TIndicator direction = TIndicator::kUnchanged;
    if (value != previous) direction = (value > previous) == above ? TIndicator::kAway : TIndicator::kTowards;
    return {above ? high : low, false, direction};
}

}  // namespace calvex
