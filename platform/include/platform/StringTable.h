// User-visible texts of a deliverable, keyed by resource number. Each
// deliverable keeps one table; texts are printf formats applied to the
// caller's arguments, never to outside text.
#pragma once

#include <span>
#include <string>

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

}  // namespace platform
