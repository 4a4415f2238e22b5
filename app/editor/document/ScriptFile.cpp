/*
 * Converts between a script's bytes and its rows of text. ReadScriptFile feeds a whole file to
 * ParseScriptBytes. WriteScriptFile joins the rows with FormatScriptBytes, each row ended by CR
 * LF, into a temporary file beside the script, and renames that file over the script only once
 * every step has succeeded.
 */
#include "editor/document/ScriptFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Path.h"

namespace editor {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr std::string_view kLineBreak = "\r\n";
constexpr mode_t kNewFileMode = 0644;

// Reads errno, so it must be called directly after the failing call; the message is the path, a
// colon and the system's error text.
FileResult Failed(const std::string& what) { return {false, what + ": " + std::strerror(errno)}; }

// A write may take only part of the bytes or be interrupted by a signal; the loop writes the rest
// and retries on EINTR.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

ScriptRows ParseScriptBytes(std::string_view bytes) {
    ScriptRows result;
    auto& rows = result.texts;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // A lone CR is no break and stays in the row's text; CR LF counts as one break, its LF
        // skipped below.
        const bool lineBreak =
            c == kLineFeed || (c == kCarriageReturn && i + 1 < bytes.size() && bytes[i + 1] == kLineFeed);
        if (lineBreak) {
            if (c == kCarriageReturn) ++i;
            rows.push_back(std::move(line));
            line.clear();
        } else if (line.size() < kMaxLineBytes) {
            line.push_back(c);
        }
    }
    result.finalLineBreak = !bytes.empty() && bytes.back() == kLineFeed;
    // A trailing break adds no empty row: bytes a, LF give the one row a with finalLineBreak true;
    // an empty file gives one empty row.
    if (!line.empty() || rows.empty()) rows.push_back(std::move(line));
    return result;
}

std::string FormatScriptBytes(const std::vector<std::string>& texts) {
    std::size_t size = 0;
    for (const auto& text : texts) size += text.size() + kLineBreak.size();
    std::string bytes;
    bytes.reserve(size);
    for (const auto& text : texts) {
        bytes += text;
        bytes += kLineBreak;
    }
    return bytes;
}

FileResult ReadScriptFile(const std::string& path, ScriptRows& rows) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Failed(path);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return Failed(path);
    rows = ParseScriptBytes(bytes);
    return {true, {}};
}

FileResult WriteScriptFile(const std::string& path, const std::vector<std::string>& texts) {
    const std::string directory = platform::DirectoryOf(path);
    // Not named after the script: a script name at the file system's limit
    // would leave no room for a suffix.
    std::string temporary = platform::JoinPath(directory.empty() ? "." : directory, ".script.XXXXXX");
    // Made in the script's own directory, so the rename stays on one file system and replaces the
    // script in one step.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return Failed(path);
    // A replaced script keeps its permissions; a new one gets the usual ones.
    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? existing.st_mode & 07777 : kNewFileMode;
    FileResult result{true, {}};
    // fsync puts the data on disk before the rename makes it the script.
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, FormatScriptBytes(texts)) || ::fsync(fd) != 0) result = Failed(path);
    // A close failure is reported only when nothing failed earlier.
    if (::close(fd) != 0 && result.ok) result = Failed(path);
    if (result.ok && ::rename(temporary.c_str(), path.c_str()) != 0) result = Failed(path);
    // After any failure the script under its own name is left as it was.
    if (!result.ok) ::unlink(temporary.c_str());
    return result;
}

}  // namespace editor
