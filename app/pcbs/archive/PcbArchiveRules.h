// What an imported PCB archive may contain, as pure checks: every entry is
// checked before anything is written, so that a hostile archive can neither
// reach outside the PCB's folder nor fill the disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ZipFile.h"

namespace pcbfile {

inline constexpr size_t kMaxEntries = 4096;
inline constexpr uint64_t kMaxEntryBytes = 64ull << 20;
inline constexpr uint64_t kMaxArchiveBytes = 512ull << 20;

struct ArchiveLimits {
    size_t entries = kMaxEntries;
    uint64_t entryBytes = kMaxEntryBytes;
    uint64_t totalBytes = kMaxArchiveBytes;  // of all entries together
};

// Counts the bytes an extraction really writes against the limits: an
// archive may state sizes far below what its entries inflate to.
class TExtractionBudget {
public:
    explicit TExtractionBudget(const ArchiveLimits& limits) : limits_(limits) {}
    void StartEntry() { entryBytes_ = 0; }
    // Counts `bytes` more of the current entry; false (and nothing counted)
    // when they would pass a limit.
    bool Take(uint64_t bytes);
    // Why the last refused Take was refused, for the entry `name`.
    std::string Refusal(std::string_view name) const;

private:
    ArchiveLimits limits_;
    uint64_t entryBytes_ = 0;
    uint64_t totalBytes_ = 0;
    bool entryTooLarge_ = false;
};

// Why the archive cannot be imported (one line, in English), or nothing.
// Sizes are the stated ones: TExtractionBudget holds the real ones.
std::optional<std::string> CheckArchiveEntries(const std::vector<platform::ZipEntry>& entries,
                                               const ArchiveLimits& limits = {});

// The name ending of the description entry.
inline constexpr const char* kDescriptionSuffix = ".tts";

// The description entry: the last, in archive order, whose name ends with
// ".tts", as the export writes it after every script (whose file may end in
// ".tts" too); -1 when there is none.
int FindDescriptionEntry(const std::vector<platform::ZipEntry>& entries);

// "Qtxs" of the description: decimal board-type codes joined with ";".
// Nothing when a part is no decimal integer.
std::optional<std::vector<int>> ParseRequiredTypes(std::string_view text);

// A text as one INI value: line breaks become blanks.
std::string OneLine(std::string_view text);

// The name proposed for an import whose base name is taken: "Board",
// then "Board - Copy", then "Board - Copy (2)", ...
std::string CopyName(const std::string& base, int retry);

}  // namespace pcbfile
