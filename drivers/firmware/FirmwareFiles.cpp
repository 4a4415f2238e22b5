/*
 * Maps an engine version string, a board kind and a hardware version to a firmware file name and a
 * minimum firmware version. The major number of the engine version picks an entry from a per-board
 * table of six version pairs. FromTable then formats that entry's packed file version into the
 * board's name pattern. Board kind 3 with hardware 0 gets a fixed name and version instead.
 */
#include "FirmwareFiles.h"

#include <array>
#include <cstdio>

#include "platform/Text.h"

namespace calvex {
namespace {

struct VersionPair {
    int32_t minimum;
    int32_t file;
};

// Indexed by the engine's major version.
using VersionTable = std::array<VersionPair, 6>;

constexpr VersionTable kQtx80 = {{{0x217, 0x21C}, {0x217, 0x21C}, {0x217, 0x21C},
                                  {0x217, 0x21C}, {0x217, 0x21C}, {0x217, 0x21C}}};
constexpr VersionTable kQtx80U = {{{0x101, 0x102}, {0x101, 0x102}, {0x101, 0x102},
                                   {0x101, 0x102}, {0x101, 0x102}, {0x101, 0x102}}};
// Majors 0 and 1 share one pair; majors 2 to 5 share another.
constexpr VersionTable kQtx80E = {{{0x102, 0x105}, {0x102, 0x105}, {0x105, 0x106},
                                   {0x105, 0x106}, {0x105, 0x106}, {0x105, 0x106}}};

int32_t FromTable(const VersionTable& table, int major, const char* nameFormat, std::u16string& fileName,
                  int32_t& minimumVersion) {
    // A negative major, or one of 6 or more, has no entry: the result is 0 and both outputs stay
    // untouched.
    if (major < 0 || major >= static_cast<int>(table.size())) return 0;
    const VersionPair pair = table[static_cast<size_t>(major)];
    minimumVersion = pair.minimum;
    // E.g. packed 0x102 splits into 1 and 2, giving "QTX80U-10 V1.2.hex".
    fileName = platform::ToUtf16(platform::Format(nameFormat, pair.file >> 8, pair.file & 0xFF));
    return pair.file;
}

}  // namespace

int32_t GetFirmwareFileName(std::u16string_view engineVersion, int32_t boardKind, int32_t hardwareVersion,
                            std::u16string& fileName, int32_t& minimumVersion) {
    int major = 0, minor = 0;
    // Both numbers must read. "3.1.0" gives major 3, while "3" alone returns 0 before any output
    // is touched.
    if (std::sscanf(platform::ToUtf8(engineVersion).c_str(), "%d.%d.", &major, &minor) != 2) return 0;
    if (boardKind == 1 && hardwareVersion == 0x20) {
        fileName.clear();
        minimumVersion = 0;
        return 0;
    }
    if (boardKind == 1 && hardwareVersion == 0x21)
        return FromTable(kQtx80, major, "QTX80B-21 V%d.%d.hex", fileName, minimumVersion);
    if (boardKind == 3 && hardwareVersion == 0) {
        fileName = u"QTX50.hex";
        minimumVersion = 0x200;
        return 0x200;
    }
    if (boardKind == 5 && hardwareVersion == 0x20)
        return FromTable(kQtx80E, major, "QTX80E-10 V%d.%d.hex", fileName, minimumVersion);
    if (boardKind == 7 && hardwareVersion == 0x10)
        return FromTable(kQtx80U, major, "QTX80U-10 V%d.%d.hex", fileName, minimumVersion);
    return 0;
}

}  // namespace calvex
