// Resources of the engine's table that the test and serial-field statements
// log.
#pragma once

namespace calvex::message {

inline constexpr int kAnalogTestFailed = 40404;
inline constexpr int kDigitalTestFailed = 40405;
inline constexpr int kSerialFieldTestFailed = 40406;
inline constexpr int kSupplyCurrentTestFailed = 40407;
inline constexpr int kCounterTestFailed = 40408;
inline constexpr int kBitOutsideField = 40414;
inline constexpr int kTimeTestFailed = 40420;
inline constexpr int kLimitsTestFailed = 40432;
inline constexpr int kTooManyBits = 40506;

}  // namespace calvex::message
