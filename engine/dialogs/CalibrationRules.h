// What the calibration dialog shows for a reading, as pure rules: the text
// of a value with its decimals and unit, and how the track bar, the value
// box and the direction indicator tell the operator where the value stands.
#pragma once

#include <cstdint>
#include <string>

namespace calvex {

// "%d" and the unit below 2 decimals; otherwise the value divided by 10 to
// the decimals with that many places ("-12.34 V" for -1234, 2, " V").
std::u16string FormatCalibrationValue(int32_t value, int32_t decimals, const std::u16string& unit);

enum class TIndicator { kHidden, kTowards, kAway, kUnchanged };

struct TCalibrationLook {
    int32_t trackPosition;  // the value, held inside the limits
    bool inside;            // the value box is green, else red
    TIndicator direction;   // moving towards the window (green) or away (red)
};

TCalibrationLook LookOfReading(int32_t value, int32_t previous, int32_t low, int32_t high);

}  // namespace calvex
