/*
 * Turns raw values from the I/O objects into the UTF-16 texts the tree and controls show, either
 * by printf-style formatting or by looking up names in IoStrings.
 */
#include "io/IoTexts.h"

#include "io/IoStrings.h"
#include "platform/Text.h"

namespace calvex {

// Divides in floating point so the fraction survives: 12345 gives "12.345".
std::u16string ThousandthsText(int32_t value) { return platform::ToUtf16(platform::Format("%0.3f", value / 1000.0)); }

// Also divides by 1000, then rounds to one decimal: 12345 mV gives "12.3".
std::u16string TenthsText(int32_t mv) { return platform::ToUtf16(platform::Format("%0.1f", mv / 1000.0)); }

std::u16string FirmwareText(int32_t version) {
    // 0x0203 gives "V2.3"; the masks drop any bits above 15.
    return platform::ToUtf16(platform::Format("V%d.%d", (version >> 8) & 0xFF, version & 0xFF));
}

std::u16string CommStatusText(int32_t status, int32_t gaps) {
    // Status 7 with 2 gaps gives "007 (2)".
    return platform::ToUtf16(platform::Format("%03d (%d)", status, gaps));
}

std::u16string DecimalText(int32_t value) { return platform::ToUtf16(platform::Format("%d", value)); }

std::u16string NumberedText(const char* format, int32_t number) {
    return platform::ToUtf16(platform::Format(format, number));
}

std::u16string OnOffText(bool on) { return IoStrings().Text16(on ? IoText::kOn : IoText::kOff); }

std::u16string AutoManualText(int32_t mode) { return IoStrings().Text16(mode != 0 ? IoText::kAuto : IoText::kManual); }

std::u16string ParityText(int32_t parity) {
    switch (parity) {
    case 0: return IoStrings().Text16(IoText::kNone);
    case 1: return IoStrings().Text16(IoText::kOdd);
    case 2: return IoStrings().Text16(IoText::kEven);
    // Codes other than 0 to 2 get a fixed error text rather than a table lookup.
    default: return u"ERROR: Parity2String";
    }
}

std::u16string TermModeText(int32_t mode) {
    switch (mode) {
        // The codes are those of TEolMode; an unknown one gets a fixed error text.
        case 0x00: return u"NONE";
        case 0x11: return u"CR";
        case 0x31: return u"CR_RX_ANY";
        case 0x22: return u"LF";
        case 0x32: return u"LF_RX_ANY";
        case 0x33: return u"CRLF";
        default: return u"ERROR: TermMode2String";
    }
}

}  // namespace calvex
