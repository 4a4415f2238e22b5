#include "pcbs/archive/ArchiveExtraction.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/ZipFile.h"

namespace fs = std::filesystem;

namespace pcbfile {

namespace {

std::string SystemError(const fs::path& path) { return path.string() + ": " + std::strerror(errno); }

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Inflates entry `index` into `target`, counting its real bytes.
bool ExtractEntry(platform::ZipReader& zip, size_t index, const fs::path& target, TExtractionBudget& budget,
                  std::string* error) {
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = SystemError(target);
        return false;
    }
    budget.StartEntry();
    std::string reason;
    const bool read = zip.Read(index, [&](std::string_view chunk) {
        if (!budget.Take(chunk.size()))
            reason = budget.Refusal(zip.Entries()[index].name);
        else if (!WriteAll(fd, chunk))
            reason = SystemError(target);
        return reason.empty();
    });
    if (!read) *error = reason.empty() ? zip.Error() : reason;
    const bool closed = close(fd) == 0;
    if (read && !closed) *error = SystemError(target);
    return read && closed;
}

bool ExtractAll(platform::ZipReader& zip, const fs::path& staging, const ArchiveLimits& limits, std::string* error) {
    TExtractionBudget budget(limits);
    for (size_t i = 0; i < zip.Entries().size(); ++i) {
        if (!ExtractEntry(zip, i, staging / zip.Entries()[i].name, budget, error)) return false;
    }
    return true;
}

bool Move(const fs::path& from, const fs::path& to) { return FileMover()(from, to); }

// Puts back what MoveAll changed: the new files go back to the staging
// folder, the displaced ones to their places. False when a displaced file
// could not be put back: it is still in `displaced`.
bool Restore(const fs::path& staging, const fs::path& dir, const fs::path& displaced,
             const std::vector<fs::path>& placed, const std::vector<fs::path>& moved) {
    for (const fs::path& name : placed) Move(dir / name, staging / name);
    bool restored = true;
    for (const fs::path& name : moved) restored = Move(displaced / name, dir / name) && restored;
    return restored;
}

// Moves every file into `dir`, all or none: an old file at a target's place
// is first moved aside into `displaced` and put back when a later move
// fails. A directory at a target's place is never moved aside, so the move
// onto it fails and undoes the others. A rename replaces a link standing at
// the target's place, never follows it. `keepDisplaced` is set when an old
// file could not be put back.
bool MoveAll(const fs::path& staging, const fs::path& dir, const fs::path& displaced, std::string* error,
             bool* keepDisplaced, std::vector<fs::path>& placed, std::vector<fs::path>& moved) {
    std::error_code ec;
    std::vector<fs::path> names;
    for (const fs::directory_entry& file : fs::directory_iterator(staging, ec)) names.push_back(file.path().filename());
    if (ec) {
        *error = staging.string() + ": " + ec.message();
        return false;
    }
    std::sort(names.begin(), names.end());
    for (const fs::path& name : names) {
        const fs::path target = dir / name;
        const fs::file_type old = fs::symlink_status(target, ec).type();
        bool ok = true;
        if (old != fs::file_type::not_found && old != fs::file_type::directory) {
            ok = Move(target, displaced / name);
            if (ok) moved.push_back(name);
        }
        ok = ok && Move(staging / name, target);
        if (!ok) {
            *error = SystemError(target);
            if (!Restore(staging, dir, displaced, placed, moved)) {
                *keepDisplaced = true;
                *error += "; the replaced files that could not be put back are kept in " + displaced.string();
            }
            return false;
        }
        placed.push_back(name);
    }
    return true;
}

fs::path MakeHiddenFolder(const fs::path& dir, const char* prefix, std::string* error) {
    std::string pattern = (dir / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) return pattern;
    *error = SystemError(pattern);
    return {};
}

}  // namespace

FileMove& FileMover() {
    static FileMove move = [](const fs::path& from, const fs::path& to) {
        return std::rename(from.c_str(), to.c_str()) == 0;
    };
    return move;
}

bool ExtractArchive(platform::ZipReader& zip, const std::string& dir, const ArchiveLimits& limits,
                    const std::function<bool(std::string*)>& commit, std::string* error) {
    const fs::path staging = MakeHiddenFolder(dir, ".import", error);
    if (staging.empty()) return false;
    const fs::path displaced = MakeHiddenFolder(dir, ".replaced", error);
    bool keepDisplaced = false;
    std::vector<fs::path> placed, moved;
    bool ok = !displaced.empty() && ExtractAll(zip, staging, limits, error) &&
              MoveAll(staging, dir, displaced, error, &keepDisplaced, placed, moved);
    // The files stay only with the commit: a refused one puts everything back.
    if (ok && !commit(error)) {
        ok = false;
        if (!Restore(staging, dir, displaced, placed, moved)) {
            keepDisplaced = true;
            *error += "; the replaced files that could not be put back are kept in " + displaced.string();
        }
    }
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    if (!displaced.empty() && !keepDisplaced) fs::remove_all(displaced, ignored);
    return ok;
}

}  // namespace pcbfile
