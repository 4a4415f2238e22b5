/*
 * Converts between UTF-8 and UTF-16, putting U+FFFD in place of malformed sequences and lone
 * surrogates. It also offers helpers for char16_t strings that accept null. Formatting measures
 * printf output once and then writes it, with ClassicNumbers switching the calling thread to the
 * "C" locale for the call. Case folding touches only ASCII letters, so multi-byte text passes
 * through unchanged.
 */
#include "platform/Text.h"

#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `i`; advances `i` past it.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i++);
    if (lead < 0x80) return lead;
    int extra;
    char32_t cp;
    char32_t minimum;
    // The lead byte's high bits give the count of continuation bytes. A stray continuation byte,
    // or a lead of 0xF8 and up, yields U+FFFD with only that byte consumed.
    if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; minimum = 0x10000; }
    else return kReplacement;
    for (int k = 0; k < extra; ++k) {
        // A short or broken sequence stops before the offending byte without consuming it, so the
        // next call decodes that byte afresh.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return kReplacement;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and surrogates are refused. For example, C0 80 decodes
    // to 0, below its minimum of 0x80, and becomes U+FFFD with both bytes consumed.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

// Expects a code point no greater than 0x10FFFF. For example, U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// Above U+FFFF a surrogate pair is emitted. U+1F600 less 0x10000 is 0xF600, whose top ten bits
// (0x3D) give D83D and whose low ten bits (0x200) give DE00. No input byte yields more than one
// unit, so the reservation suffices.
std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = DecodeUtf8(utf8, i);
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A high surrogate followed by a low one joins into one code point, and ++i consumes the
        // low unit. Any other surrogate becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::u16string FromNullable(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

size_t Length(const char16_t* text) { return text ? std::char_traits<char16_t>::length(text) : 0; }

// Capacity must be at least one. The copy is cut to capacity - 1 units and is always terminated.
void CopyTerminated(char16_t* destination, size_t capacity, std::u16string_view source) {
    const size_t n = std::min(source.size(), capacity - 1);
    std::copy_n(source.data(), n, destination);
    destination[n] = 0;
}

namespace {

// The "C" locale for this thread while it lives: Qt sets the C library's
// locale from the desktop's, and a decimal-comma desktop would otherwise
// write "1,500" where a reader (a board, an instrument, an edit read back)
// takes "1.500". A thread's own locale leaves the other threads alone.
class ClassicNumbers {
public:
    // uselocale returns the thread's previous locale, which the destructor restores. The classic
    // locale is made once and kept for the process.
    ClassicNumbers() : previous_(uselocale(Classic())) {}
    ~ClassicNumbers() { uselocale(previous_); }
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

private:
    static locale_t Classic() {
        static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return classic;
    }
    locale_t previous_;
};

}  // namespace

std::string FormatV(const char* format, va_list args) {
    const ClassicNumbers classic;
    va_list measure;
    va_copy(measure, args);
    // A va_list can be read only once, so the size is measured on a copy and args is kept for the
    // write. A count of zero or less returns an empty string.
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed <= 0) return {};
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<size_t>(needed));
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = FormatV(format, args);
    va_end(args);
    return s;
}

// Only A to Z change, and bytes at or above 0x80 are left as they are.
std::string ToLowerAscii(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return ToLowerAscii(a) == ToLowerAscii(b); }

}  // namespace platform
