// The PCB import end to end on archives someone handed over: libzip's
// reader, the entry rules, the extraction and the .tts description read as
// INI into a fresh database. An input whose first byte is even is the
// archive's bytes as they are; an odd one describes the entries (a name up
// to a 0 byte, a two-byte big-endian length, that many bytes of content),
// from which a well-formed archive is written first. Whatever the archive,
// the import may create only plain files one folder deep below the PCB
// root, and it reports a PCB as added exactly when one is in the database.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "base/PromptService.h"
#include "pcbs/archive/PcbArchiveRules.h"
#include "pcbs/archive/PcbImport.h"
#include "platform/ZipFile.h"

namespace fs = std::filesystem;

namespace {

// Answers every question with its first button, as a user who agrees.
class AgreeingPrompts : public PromptService {
public:
    Answer Show(Icon, const QString&, const QString&, Buttons buttons, std::optional<Answer>) override {
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
    }
};

const fs::path& Sandbox() {
    static const fs::path path = [] {
        // In memory where the system offers it: every input is written out.
        const fs::path folder = access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (folder / "pcb_archive_fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    // Registered after the path, so that it runs while the path still lives.
    static const bool removedAtExit = std::atexit([] {
                                          std::error_code ignored;
                                          fs::remove_all(Sandbox(), ignored);
                                      }) == 0;
    (void)removedAtExit;
    return path;
}

const std::string& Schema() {
    static const std::string schema = [] {
        std::ifstream file(ORDWIN_SCHEMA_FILE);
        if (!file) std::abort();
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }();
    return schema;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes the archive the entries describe; false when the writer refused
// them (a repeated or empty name, say).
bool WriteDescribedArchive(std::string_view text, const fs::path& zipPath, const fs::path& sources) {
    platform::ZipWriter writer;
    if (!writer.Create(zipPath.string())) std::abort();
    for (int index = 0; !text.empty(); ++index) {
        const size_t end = text.find('\0');
        const std::string name(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        size_t length = 0;
        if (text.size() >= 2) {
            length = static_cast<size_t>(static_cast<uint8_t>(text[0])) << 8 | static_cast<uint8_t>(text[1]);
            text.remove_prefix(2);
        }
        length = std::min(length, text.size());
        const fs::path source = sources / std::to_string(index);
        WriteFile(source, text.substr(0, length));
        text.remove_prefix(length);
        if (!writer.AddFile(name, source.string())) return false;
    }
    return writer.Commit();
}

int CountPcbs(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM uut", -1, &statement, nullptr) != SQLITE_OK) std::abort();
    const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    return count;
}

// Only the PCB root in the sandbox, folders in the root, plain files of
// bounded size in those folders.
void CheckTree(const fs::path& pcbRoot) {
    for (const fs::directory_entry& entry : fs::directory_iterator(Sandbox())) {
        if (entry.path() != pcbRoot && entry.path().filename() != "in.zip" && entry.path().filename() != "src")
            std::abort();
    }
    for (const fs::directory_entry& pcb : fs::directory_iterator(pcbRoot)) {
        if (pcb.is_symlink() || !pcb.is_directory()) std::abort();
        for (const fs::directory_entry& file : fs::directory_iterator(pcb.path())) {
            if (file.is_symlink() || !file.is_regular_file()) std::abort();
            if (file.file_size() > pcbfile::kMaxEntryBytes) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static AgreeingPrompts prompts;
    PromptService::SetCurrent(&prompts);
    const fs::path zipPath = Sandbox() / "in.zip";
    const fs::path sources = Sandbox() / "src";
    const fs::path pcbRoot = Sandbox() / "pcbs";
    fs::remove_all(sources);
    fs::remove_all(pcbRoot);
    fs::remove(zipPath);
    fs::create_directories(sources);
    fs::create_directories(pcbRoot);

    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        WriteFile(zipPath, rest);
    } else if (!WriteDescribedArchive(rest, zipPath, sources)) {
        return 0;
    }

    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
        sqlite3_exec(db, Schema().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    const bool added = TPcbImport(db, pcbRoot.string()).Run(zipPath.string());
    if (CountPcbs(db) != (added ? 1 : 0)) std::abort();
    sqlite3_close(db);
    CheckTree(pcbRoot);
    return 0;
}
