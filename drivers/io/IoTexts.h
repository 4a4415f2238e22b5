// The texts in which the I/O objects show their values.
#pragma once

#include <cstdint>
#include <string>

namespace calvex {

// Millivolts (or milliamperes) as volts (amperes): "%0.3f".
std::u16string ThousandthsText(int32_t value);
// Board supply in mV as volts with one decimal: "%0.1f".
std::u16string TenthsText(int32_t mv);
// Major in bits 8-15, minor in bits 0-7: "V%d.%d".
std::u16string FirmwareText(int32_t version);
// "%03d (%d)".
std::u16string CommStatusText(int32_t status, int32_t gaps);
std::u16string DecimalText(int32_t value);
// `format` with its one "%d" filled by `number` ("DigIn%d").
std::u16string NumberedText(const char* format, int32_t number);
std::u16string OnOffText(bool on);
// A serial channel's transmit or receive mode: "Auto" when not 0, else "Manual".
std::u16string AutoManualText(int32_t mode);
std::u16string ParityText(int32_t parity);
// Name of a terminal (end-of-line) mode code.
std::u16string TermModeText(int32_t mode);

}  // namespace calvex
