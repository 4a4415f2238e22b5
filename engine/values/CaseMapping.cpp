#include "values/CaseMapping.h"

namespace calvex {
namespace {

// Latin Extended-A pairs each upper letter with the next code point. The
// upper letter is even, except in U+0139..U+0148 and U+0179..U+017E where it
// is odd. U+0130/U+0131 (dotted and dotless i), U+0138, U+0149 and U+0178
// are outside the pairing.
bool InLatinPairs(char16_t c) {
    return c >= 0x0100 && c <= 0x017E && c != 0x0130 && c != 0x0131 && c != 0x0138 && c != 0x0149 &&
           c != 0x0178;
}
bool IsPairedUpper(char16_t c) {
    const bool upperIsOdd = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
    return ((c & 1) != 0) == upperIsOdd;
}

char16_t Upper(char16_t c) {
    if (c >= u'a' && c <= u'z') return c - 32;
    if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return c - 32;
    if (c == 0x00FF) return 0x0178;
    if (InLatinPairs(c)) return IsPairedUpper(c) ? c : c - 1;
    if (c == 0x03C2) return 0x03A3;  // final sigma
    if (c >= 0x03B1 && c <= 0x03C9) return c - 32;
    if (c >= 0x0430 && c <= 0x044F) return c - 32;
    if (c >= 0x0450 && c <= 0x045F) return c - 80;
    return c;
}

char16_t Lower(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c + 32;
    if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return c + 32;
    if (c == 0x0178) return 0x00FF;
    if (InLatinPairs(c)) return IsPairedUpper(c) ? c + 1 : c;
    if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) return c + 32;
    if (c >= 0x0410 && c <= 0x042F) return c + 32;
    if (c >= 0x0400 && c <= 0x040F) return c + 80;
    return c;
}

}  // namespace

std::u16string ToUpperText(std::u16string text) {
    for (char16_t& c : text) c = Upper(c);
    return text;
}

std::u16string ToLowerText(std::u16string text) {
    for (char16_t& c : text) c = Lower(c);
    return text;
}

}  // namespace calvex
