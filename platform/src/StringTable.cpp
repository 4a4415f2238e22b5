/*
 * Formats printf-style table text through FormatV, so numbers keep the "C" locale's decimal point.
 */
#include "platform/StringTable.h"

#include <cstdarg>

#include "platform/Text.h"

namespace platform {

std::string FormatTableText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = FormatV(format, args);
    va_end(args);
    return s;
}

}  // namespace platform
