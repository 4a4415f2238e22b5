/*
 * Writes and reads zip archives through libzip. ZipWriter builds a new archive under a hidden name
 * in the target's folder and adds files with deflate. Commit has zip_close write the archive and
 * then renames it onto the target, so the target is replaced only by a whole archive; Discard
 * drops an unfinished one. ZipReader opens an archive read-only with consistency checks and lists
 * each entry with its name, size and kind. It streams one entry in 64 KiB chunks to a sink that
 * may stop it. Both classes keep their last failure text in error_.
 */
#include "platform/ZipFile.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace platform {

namespace {

std::string ArchiveError(zip* archive) {
    const char* text = archive ? zip_strerror(archive) : nullptr;
    return text ? text : "unknown error";
}

std::string OpenError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Unix archivers keep the file mode in the upper half of the external
// attributes. Many writers store only the permission bits there: a mode
// without a file type is a plain file.
void ClassifyByMode(zip* archive, zip_uint64_t index, ZipEntry& entry) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return;
    if (system != ZIP_OPSYS_UNIX) return;
    // Attributes 0xA1FF0000 give mode 0120777, a symbolic link. Attributes 0x01A40000 give 0644,
    // which has no type bits and leaves the entry as it was.
    const mode_t mode = static_cast<mode_t>(attributes >> 16);
    if ((mode & S_IFMT) == 0) return;
    entry.isLink = S_ISLNK(mode);
    // A name ending in '/' keeps the entry a directory whatever the mode says.
    entry.isDirectory = entry.isDirectory || S_ISDIR(mode);
    entry.isOther = !S_ISLNK(mode) && !S_ISDIR(mode) && !S_ISREG(mode);
}

// Temporary archive names taken by this process, and how many names a
// writer tries before it gives up on a folder full of them.
std::atomic<unsigned> temporaryNames{0};
constexpr int kTemporaryNameAttempts = 100;

}  // namespace

ZipWriter::~ZipWriter() { Discard(); }

bool ZipWriter::Fail(const std::string& what) {
    error_ = what;
    return false;
}

bool ZipWriter::Create(const std::string& path) {
    Discard();
    // libzip writes beside its archive's file under that name and six more
    // letters: a target's name near the limit would leave no room for them.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    int code = 0;
    // Names take the form ".<pid>-<n>.zip". The process id separates processes, and the shared
    // atomic counter separates writers within this one. ZIP_EXCL refuses a name already taken, and
    // the loop then tries the next.
    for (int attempt = 0; attempt < kTemporaryNameAttempts && archive_ == nullptr; ++attempt) {
        temporary_ =
            (folder / ("." + std::to_string(getpid()) + "-" + std::to_string(++temporaryNames) + ".zip")).string();
        archive_ = zip_open(temporary_.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
        // Any error other than an existing file ends the search at once.
        if (archive_ == nullptr && code != ZIP_ER_EXISTS) break;
    }
    if (archive_ == nullptr) {
        temporary_.clear();
        return Fail(path + ": " + OpenError(code));
    }
    target_ = path;
    return true;
}

bool ZipWriter::AddFile(const std::string& entryName, const std::string& sourcePath) {
    if (!archive_) return Fail("no archive");
    zip_source_t* source = zip_source_file(archive_, sourcePath.c_str(), 0, -1);
    if (!source) return Fail(sourcePath + ": " + ArchiveError(archive_));
    const zip_int64_t index = zip_file_add(archive_, entryName.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A source that zip_file_add did not take is still the caller's to free.
        zip_source_free(source);
        return Fail(entryName + ": " + ArchiveError(archive_));
    }
    // If this fails, the entry stays added but the call reports false.
    if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0)
        return Fail(entryName + ": " + ArchiveError(archive_));
    return true;
}

bool ZipWriter::Commit() {
    if (!archive_) return Fail("no archive");
    if (zip_close(archive_) != 0) {
        // The message is read before Discard releases the archive, which a failed zip_close leaves
        // open.
        error_ = ArchiveError(archive_);
        Discard();
        return false;
    }
    // A successful zip_close has already freed the archive, so only the pointer is cleared.
    archive_ = nullptr;
    std::error_code ec;
    // The temporary sits in the target's own folder, so the rename replaces an existing target in
    // one step.
    std::filesystem::rename(temporary_, target_, ec);
    const bool placed = !ec;
    if (!placed) {
        error_ = target_ + ": " + ec.message();
        // A finished temporary that cannot be placed is removed. ec is reused here because its
        // message was already saved.
        std::filesystem::remove(temporary_, ec);
    }
    temporary_.clear();
    return placed;
}

void ZipWriter::Discard() {
    // libzip writes nothing before zip_close: the temporary name holds no file.
    if (archive_) zip_discard(archive_);
    archive_ = nullptr;
    temporary_.clear();
}

ZipReader::~ZipReader() { Close(); }

bool ZipReader::Fail(const std::string& what) {
    error_ = what;
    return false;
}

bool ZipReader::Open(const std::string& path) {
    Close();
    int code = 0;
    archive_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive_) return Fail(path + ": " + OpenError(code));
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // One entry without a readable name fails the whole Open, and Close empties the list.
        if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
            Close();
            return Fail(path + ": entry " + std::to_string(i) + " cannot be read");
        }
        ZipEntry entry;
        entry.name = stat.name;
        // A size of 0 stands for a size libzip could not give.
        entry.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        entry.isDirectory = !entry.name.empty() && entry.name.back() == '/';
        ClassifyByMode(archive_, static_cast<zip_uint64_t>(i), entry);
        entries_.push_back(std::move(entry));
    }
    return true;
}

void ZipReader::Close() {
    if (archive_) zip_discard(archive_);
    archive_ = nullptr;
    entries_.clear();
}

bool ZipReader::Read(size_t index, const ZipChunkSink& sink) {
    if (!archive_ || index >= entries_.size()) return Fail("no such entry");
    const std::string& name = entries_[index].name;
    zip_file_t* file = zip_fopen_index(archive_, index, 0);
    if (!file) return Fail(name + ": " + ArchiveError(archive_));
    char chunk[65536];
    bool ok = true;
    for (;;) {
        const zip_int64_t got = zip_fread(file, chunk, sizeof chunk);
        if (got < 0) {
            ok = Fail(name + ": " + (zip_file_strerror(file) ? zip_file_strerror(file) : "damaged"));
            break;
        }
        if (got == 0) break;
        // A sink that returns false stops the reading and makes Read fail.
        if (!sink(std::string_view(chunk, static_cast<size_t>(got)))) {
            ok = Fail(name + ": not read to its end");
            break;
        }
    }
    // Reached on every path once the entry has been opened.
    zip_fclose(file);
    return ok;
}

}  // namespace platform
