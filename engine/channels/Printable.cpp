/*
 * Makes bytes readable in one pass; byte 200 gives \xC8, the high nibble indexing kHex first.
 */
#include "channels/Printable.h"

namespace calvex {

std::u16string ToPrintable(std::span<const uint8_t> bytes, bool allHex) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string text;
    // Four characters per byte is the exact size of the all-hex form; the mixed form may still
    // grow past one per byte.
    text.reserve(bytes.size() * (allHex ? 4 : 1));
    for (const uint8_t byte : bytes) {
        if (!allHex && byte >= 32 && byte <= 126) {
            text.push_back(byte);
            continue;
        }
        text += u"\\x";
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 0x0F]);
    }
    return text;
}

}  // namespace calvex
