/*
 * Find scans the constant rows, while IsListed searches the separate name list. A name can
 * therefore be listed without having a row. Both strip a leading "PIC" first.
 */
#include "PicDeviceTable.h"

#include <algorithm>
#include <cstring>

#include "PicDeviceNames.h"

namespace {

// name, id, family, variant, start, program size, EEPROM address, EEPROM
// size, configuration address, configuration size, size word, write block,
// flags, extra flag, revision bits, voltage.
constexpr TPicDeviceRow kRows[] = {
    {"16C620A", 255, 16, 0, 0, 1024, 0, 0, 0x400E, 2, 512, 16, {0, 0, 0, 0}, 0, 5, 120, {0, 0}},
    {"16F877", 77, 16, 0, 0, 16384, 0x4200, 256, 0x400E, 2, 0, 2, {3, 4, 0, 0}, 0, 5, 120, {0, 0}},
    {"16F877A", 226, 16, 0, 0, 16384, 0x4200, 256, 0x400E, 2, 0, 16, {0, 0, 0, 0}, 0, 4, 120, {0, 0}},
    {"12F675", 126, 16, 2, 0, 2046, 0x4200, 128, 0x400E, 2, 0, 2, {2, 2, 0, 0}, 1, 5, 120, {0, 0}},
    {"16F1829", 319, 16, 3, 0, 16384, 0x1E000, 256, 0x1000E, 4, 0, 64, {4, 5, 0, 0}, 0, 5, 85, {0, 0}},
    {"18F4520", 264, 18, 0, 0, 32768, 0xF00000, 1024, 0x300000, 14, 2048, 32, {0, 0, 0, 0}, 0, 4, 120, {0, 0}},
    {"18F1320", 62, 18, 0, 0, 8192, 0xF00000, 256, 0x300000, 14, 512, 8, {1, 0, 2, 0}, 0, 5, 120, {0, 0}},
    {"18F2431", 70, 18, 0, 0, 16384, 0xF00000, 256, 0x300000, 14, 4096, 8, {1, 1, 1, 1}, 0, 5, 120, {0, 0}},
    {"18F87J50", 529, 18, 1, 0, 131072, 0, 0, 0x300000, 0, 0, 64, {2, 2, 0, 0}, 0, 5, 0, {0, 0}},
    {"24HJ256GP610A", 1907, 25, 0, 0, 0x55800, 0, 0, 0x1F00000, 32, 1024, 192, {0, 0, 0, 0}, 0, 0, 0, {0, 0}},
    // The processors of the fixture's test heads (the Tools screen's firmware update).
    {"24HJ128GP202", 0x67D, 25, 0, 0, 0x2B000, 0, 0, 0x1F00000, 32, 1024, 192, {0, 0, 0, 0}, 0, 0, 0, {0, 0}},
    {"24HJ128GP504", 0x67B, 25, 0, 0, 0x2B000, 0, 0, 0x1F00000, 32, 1024, 192, {0, 0, 0, 0}, 0, 0, 0, {0, 0}},
    {"24F32KA304", 17686, 24, 0, 0, 45056, 0xFFFC00, 512, 0x1F00000, 36, 1024, 96, {1, 1, 1, 0}, 1, 0, 0, {0, 0}},
};

// Only an upper-case "PIC" is stripped, so "pic16F877" keeps its prefix and then matches no row.
std::string_view WithoutPrefix(std::string_view name) {
    if (name.substr(0, 3) == "PIC") name.remove_prefix(3);
    return name;
}

}  // namespace

const TPicDeviceRow* TPicDeviceTable::Find(std::string_view name) const {
    name = WithoutPrefix(name);
    for (const TPicDeviceRow& row : kRows) {
        // strnlen stops at the first zero or at 20 characters, so a full-width name without a
        // terminator still compares. Whole names are compared, so "16F877" finds the row "16F877"
        // and never "16F877A".
        if (name == std::string_view(row.name, strnlen(row.name, sizeof row.name))) return &row;
    }
    return nullptr;
}

bool TPicDeviceTable::IsListed(std::string_view name) const {
    const auto names = PicDeviceNames();
    return std::find(names.begin(), names.end(), WithoutPrefix(name)) != names.end();
}

// The span covers the whole static array, so it stays valid for the program's life.
std::span<const TPicDeviceRow> TPicDeviceTable::Rows() { return kRows; }
