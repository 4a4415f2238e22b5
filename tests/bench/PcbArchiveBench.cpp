// Export and import of a PCB with 100 scripts of 2,000 lines each, through
// a temporary PCB database and folder.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "RecordingPromptService.h"
#include "TestDatabase.h"
#include "pcbs/archive/PcbExport.h"
#include "pcbs/archive/PcbImport.h"
#include "pcbs/database/ScriptTreeData.h"
#include "pcbs/database/UutDataSource.h"

namespace fs = std::filesystem;

// Builds one PCB record with 100 script files on disk, then times an export to a zip and an import
// of that same zip against the same database and root, returning 1 if either step fails.
int main() {
    constexpr int kScripts = 100;
    constexpr int kLines = 2000;
    TestFolder folder;
    TestDatabase db;
    RecordingPromptService prompts;
    const fs::path root = folder.Path() / "PCBs";
    // The record's directory value below is "Board", so the scripts must be written under
    // root/Board for the export to find them.
    fs::create_directories(root / "Board");
    TUutDataSource uuts(db.Db());
    const int id = uuts.AppendRecord();
    uuts.SetValue(id, TUutDataSource::kItemName, "Board");
    uuts.SetValue(id, TUutDataSource::kItemDirectory, "Board");
    TScriptTreeData tree(db.Db());
    tree.SetUut("Board");
    for (int s = 0; s < kScripts; ++s) {
        const std::string name = "Script" + std::to_string(s) + ".tdl";
        tree.AppendScript(name, "bench", true);
        std::ofstream out(root / "Board" / name);
        // Each CRLF line is about 46 bytes, so 200,000 lines come to roughly 9 MB of text before
        // compression.
        for (int line = 0; line < kLines; ++line)
            out << "SET_SUPPLY 1, ON; // line " << line << " of " << name << "\r\n";
    }

    using Clock = std::chrono::steady_clock;
    const fs::path zipPath = folder.Path() / "Board.zip";
    std::string error;
    const auto start = Clock::now();
    if (!TPcbExport(db.Db(), root.string()).Write(id, zipPath.string(), &error)) {
        std::fprintf(stderr, "export failed: %s\n", error.c_str());
        return 1;
    }
    const auto exported = Clock::now();
    if (!TPcbImport(db.Db(), root.string()).Run(zipPath.string())) {
        std::fprintf(stderr, "import failed\n");
        return 1;
    }
    const auto imported = Clock::now();
    // A double-based millisecond duration keeps fractions, so 1.5 ms is not cut to 1.
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // Dividing by 1e6 gives decimal megabytes, so 2,500,000 bytes prints as 2.5 MB.
    std::printf("scripts %d x %d lines, archive %.1f MB\n", kScripts, kLines,
                static_cast<double>(fs::file_size(zipPath)) / 1e6);
    std::printf("export %.0f ms\nimport %.0f ms\n", ms(exported - start), ms(imported - exported));
    return 0;
}
