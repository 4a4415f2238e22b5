// Reads a PCB export file back as a new PCB: the archive and its
// description are checked whole before anything is written, the files are
// extracted into a new folder of the PCB root, and the description makes
// the PCB row, its required test heads and its suite, all rows or none.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/AppStrings.h"
#include "pcbs/archive/PcbArchiveRules.h"
#include "platform/IniFile.h"

struct sqlite3;

namespace platform {
class ZipReader;
}  // namespace platform

class TPcbImport {
public:
    // `pcbRoot` is the folder that holds the PCBs' script folders; the
    // database connection is borrowed. `limits` bound what the archive may
    // hold, in entries and in the bytes its files really inflate to.
    TPcbImport(sqlite3* db, std::string pcbRoot, pcbfile::ArchiveLimits limits = {});

    // The import action for the file at `zipPath`, with its questions and
    // messages. True when a PCB row was added.
    bool Run(const std::string& zipPath);

private:
    enum class Folder { kRefused, kExisting, kCreated };
    // Why an archive is refused: the message and what fills it.
    struct Refusal {
        AppText resource;
        std::string argument;
    };
    std::string OpenArchive(const std::string& zipPath, platform::ZipReader& zip) const;
    std::optional<platform::IniFile> ReadDescription(platform::ZipReader& zip) const;
    std::optional<Refusal> DescriptionFault(const platform::IniFile& ini,
                                            const std::vector<platform::ZipEntry>& entries) const;
    static std::optional<Refusal> LostSpaceFault(const std::set<std::string>& files,
                                                 const std::vector<platform::ZipEntry>& entries);
    std::string ChooseName(const std::string& base) const;
    Folder PrepareDirectory(const std::string& dir) const;
    // The PCB row, its required test heads and its suite, from a checked
    // description; false when the database refused a row.
    bool WriteSuite(const platform::IniFile& ini, const std::string& name) const;
    bool ImportSection(const platform::IniFile& ini, const std::string& pcbName, int kind, const std::string& base,
                       int count) const;

    sqlite3* db_;
    std::string pcbRoot_;
    pcbfile::ArchiveLimits limits_;
};
