// User-visible texts of a deliverable, keyed by the deliverable's own enum
// of resource numbers. Each deliverable keeps one table; texts are printf
// formats applied to the caller's arguments, never to outside text.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <type_traits>

#include "platform/Text.h"

namespace platform {

// printf-style formatting of a table text (no format attribute: the format is
// not a literal, but it is always the table's own).
std::string FormatTableText(const char* format, ...);

// Keyed by the deliverable's own id type, so that a plain number where a
// text is meant does not compile.
template <class Id>
    requires std::is_enum_v<Id>
struct TextEntry {
    Id id;
    const char* text;  // UTF-8
};

template <class Id>
    requires std::is_enum_v<Id>
class TextTable {
public:
    // `entries` must stay alive (a static array) and be sorted by id; the
    // table is built at compile time, so an entry out of order fails the
    // build rather than a lookup.
    explicit consteval TextTable(std::span<const TextEntry<Id>> entries) : entries_(entries) {
        if (std::ranges::adjacent_find(entries, std::ranges::greater_equal{}, &TextEntry<Id>::id) != entries.end())
            throw "text table entries must be sorted by id";
    }

    // The text of `id`, or "" when the table has none.
    const char* Text(Id id) const {
        auto it = std::ranges::lower_bound(entries_, id, {}, &TextEntry<Id>::id);
        return it != entries_.end() && it->id == id ? it->text : "";
    }
    std::u16string Text16(Id id) const { return ToUtf16(Text(id)); }

    // Text(id) used as the format of `args` (numbers and UTF-8 texts).
    template <class... Args>
    std::string Format(Id id, Args... args) const {
        return FormatTableText(Text(id), args...);
    }
    template <class... Args>
    std::u16string Format16(Id id, Args... args) const {
        return ToUtf16(FormatTableText(Text(id), args...));
    }

private:
    std::span<const TextEntry<Id>> entries_;
};

}  // namespace platform
