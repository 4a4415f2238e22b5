// ZIP archives over libzip: a writer that adds files compressed with
// Deflate and replaces its target only when the whole archive is written,
// and a reader that lists entries with what the import must check (kind,
// size) before anything is extracted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace platform {

class ZipWriter {
public:
    ZipWriter() = default;
    ~ZipWriter();  // discards an archive that was not committed
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Starts a new archive for `path`; an existing file stays untouched
    // until Commit. False (and Error()) when it cannot be started.
    bool Create(const std::string& path);
    // Adds the file at `sourcePath` under `entryName`; its bytes are read at
    // Commit. An entry name already added is refused.
    bool AddFile(const std::string& entryName, const std::string& sourcePath);
    // Writes the archive through a temporary file and renames it onto the
    // target; on failure no file is left at the target's place. The
    // temporary file's name is short whatever the target's, so that any
    // name a file may have can be written.
    bool Commit();
    void Discard();
    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& what);
    zip* archive_ = nullptr;
    std::string target_;
    std::string temporary_;
    std::string error_;
};

struct ZipEntry {
    std::string name;
    uint64_t size = 0;  // as the archive states it
    bool isDirectory = false;
    bool isLink = false;   // a symbolic link stored by a Unix archiver
    bool isOther = false;  // a device, pipe or socket stored by a Unix archiver
};

// Takes the bytes of an entry piece by piece; false stops the read.
using ZipChunkSink = std::function<bool(std::string_view chunk)>;

class ZipReader {
public:
    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool Open(const std::string& path);
    void Close();
    const std::vector<ZipEntry>& Entries() const { return entries_; }
    // Hands the bytes of entry `index` to `sink` as they are inflated: the
    // stated size is not trusted, so the sink counts what it takes. A
    // damaged entry, or a sink that stops, gives false and Error().
    bool Read(size_t index, const ZipChunkSink& sink);
    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& what);
    zip* archive_ = nullptr;
    std::vector<ZipEntry> entries_;
    std::string error_;
};

}  // namespace platform
