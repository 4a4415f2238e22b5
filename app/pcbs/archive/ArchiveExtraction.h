// Extracts a checked PCB archive into the PCB's folder. Every entry is
// inflated first into a fresh hidden folder inside it and counted there
// against the limits; the files are moved into place only when all of them
// came out whole, and all of them or none: a file that was there before is
// moved aside and put back when a later move fails. So a refused archive
// leaves nothing behind and replaces no file that was there before; an old
// file that cannot be put back is kept where it was moved aside, and the
// refusal names that folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "pcbs/archive/PcbArchiveRules.h"

namespace platform {
class ZipReader;
}

namespace pcbfile {

// How one file is moved within the PCB root: a rename, true when done.
// Tests replace it to make a move fail.
using FileMove = bool (*)(const std::filesystem::path& from, const std::filesystem::path& to);
FileMove& FileMover();

// False with `error` (one line) when the archive is refused, a file cannot
// be written or `commit` (called once every file is in place) fails: then
// every file is put back as it was.
bool ExtractArchive(platform::ZipReader& zip, const std::string& dir, const ArchiveLimits& limits,
                    const std::function<bool(std::string*)>& commit, std::string* error);

}  // namespace pcbfile
