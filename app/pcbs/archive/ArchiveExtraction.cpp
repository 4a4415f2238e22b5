#include "pcbs/archive/ArchiveExtraction.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

// A rename replaces a link standing at the target's place, never follows it.
bool MoveAll(const fs::path& staging, const fs::path& dir, std::string* error) {
    std::error_code ec;
    std::vector<fs::path> names;
    for (const fs::directory_entry& file : fs::directory_iterator(staging, ec)) names.push_back(file.path().filename());
    if (ec) {
        *error = staging.string() + ": " + ec.message();
        return false;
    }
    for (const fs::path& name : names) {
        if (std::rename((staging / name).c_str(), (dir / name).c_str()) != 0) {
            *error = SystemError(dir / name);
            return false;
        }
    }
    return true;
}

}  // namespace

bool ExtractArchive(platform::ZipReader& zip, const std::string& dir, const ArchiveLimits& limits, std::string* error) {
    std::string pattern = (fs::path(dir) / ".import-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        *error = SystemError(pattern);
        return false;
    }
    const fs::path staging = pattern;
    const bool ok = ExtractAll(zip, staging, limits, error) && MoveAll(staging, dir, error);
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return ok;
}

}  // namespace pcbfile
