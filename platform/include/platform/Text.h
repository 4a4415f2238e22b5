// Text conversions. Texts exchanged with the engine and its host are UTF-16
// (char16_t); files, settings and the system speak UTF-8. Byte data stays
// bytes and never passes through here.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace platform {

// Invalid sequences become U+FFFD.
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

// A null pointer reads as an empty text.
std::u16string FromNullable(const char16_t* text);
size_t Length(const char16_t* text);

// Copies at most `capacity - 1` units and always terminates (capacity > 0).
void CopyTerminated(char16_t* destination, size_t capacity, std::u16string_view source);

// printf-style formatting into a string. The format always comes from the
// program's own message tables, never from outside text. Numbers are
// written as in the "C" locale (a decimal point, no grouping) whatever the
// locale the desktop set, so that what is written reads back.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

// ASCII case folding for names that compare without case.
std::string ToLowerAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace platform
