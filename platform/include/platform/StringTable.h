// User-visible texts of a deliverable, keyed by resource number. Each
// deliverable keeps one table; texts are printf formats applied to the
// caller's arguments, never to outside text.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <type_traits>

#include "platform/Text.h"

namespace platform {

struct StringResource {
    int id;
    const char* text;  // UTF-8
};

class StringTable {
public:
    // `entries` must stay alive (a static array) and be sorted by id.
    explicit constexpr StringTable(std::span<const StringResource> entries) : entries_(entries) {}

    // The text of `id`, or "" when the table has none.
    const char* Text(int id) const;
    std::u16string Text16(int id) const;
    // Text(id) used as the format of the arguments.
    std::string Format(int id, ...) const;
    std::u16string Format16(int id, ...) const;

private:
    std::span<const StringResource> entries_;
};

// printf-style formatting of a table text (no format attribute: the format is
// not a literal, but it is always the table's own).
std::string FormatTableText(const char* format, ...);

// A table keyed by the deliverable's own id type, so that a plain number
// where a text is meant does not compile.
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
    // `entries` must stay alive (a static array) and be sorted by id.
    explicit constexpr TextTable(std::span<const TextEntry<Id>> entries) : entries_(entries) {}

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
