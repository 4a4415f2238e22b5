// Reads a PCB export file back as a new PCB: the archive is checked whole
// before anything is written, the files are extracted into a new folder of
// the PCB root, and the description makes the PCB row, its required test
// heads and its suite.
#pragma once

#include <string>

#include "pcbs/archive/PcbArchiveRules.h"

struct sqlite3;

namespace platform {
class IniFile;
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
    enum class SectionsRead { kAll, kStopped };
    enum class Folder { kRefused, kExisting, kCreated };
    std::string OpenArchive(const std::string& zipPath, platform::ZipReader& zip) const;
    std::string ChooseName(const std::string& base) const;
    Folder PrepareDirectory(const std::string& dir) const;
    // The PCB row, its required test heads and its suite; true when the row was added.
    bool WriteSuite(const platform::IniFile& ini, const std::string& name) const;
    SectionsRead ImportSection(const platform::IniFile& ini, const std::string& pcbName, int kind,
                               const std::string& base, int count) const;

    sqlite3* db_;
    std::string pcbRoot_;
    pcbfile::ArchiveLimits limits_;
};
