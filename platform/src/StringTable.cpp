#include "platform/StringTable.h"

#include <algorithm>
#include <cstdarg>

#include "platform/Text.h"

namespace platform {

const char* StringTable::Text(int id) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const StringResource& r, int key) { return r.id < key; });
    return it != entries_.end() && it->id == id ? it->text : "";
}

std::u16string StringTable::Text16(int id) const { return ToUtf16(Text(id)); }

std::string StringTable::Format(int id, ...) const {
    va_list args;
    va_start(args, id);
    std::string s = FormatV(Text(id), args);
    va_end(args);
    return s;
}

std::u16string StringTable::Format16(int id, ...) const {
    va_list args;
    va_start(args, id);
    std::string s = FormatV(Text(id), args);
    va_end(args);
    return ToUtf16(s);
}

std::string FormatTableText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = FormatV(format, args);
    va_end(args);
    return s;
}

}  // namespace platform
