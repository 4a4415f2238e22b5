#include "pcbs/archive/PcbExport.h"

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "base/AppStrings.h"
#include "base/NameRefusal.h"
#include "base/PcbFolder.h"
#include "base/PromptService.h"
#include "base/Utilities.h"
#include "pcbs/archive/PcbArchiveRules.h"
#include "pcbs/database/QtxDataSource.h"
#include "pcbs/database/ScriptTreeData.h"
#include "pcbs/database/UutDataSource.h"
#include "platform/IniFile.h"
#include "platform/ZipFile.h"

namespace fs = std::filesystem;

namespace {

struct SuiteEntry {
    std::string section;
    std::string name;
    bool enabled = false;
    int line = 0;
    std::string description;
    bool script = false;  // a run-list entry, with "Hidden" and "RunAlways"
};

std::string Text(const TCellValue& value) {
    const std::string* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

std::string Flag(bool value) { return value ? "1" : "0"; }

// A name holding ".tdl" elsewhere (as "v2.tdl.tts") still gets its own
// extension: its file must not pass for another kind of entry.
std::string WithTdl(const std::string& name) { return ScriptFileOf(std::string_view(name)); }

// A file of the folder whose real place is in it: a link leading out is
// left out like a missing file, so no outside bytes enter the archive.
bool IsFile(const fs::path& dir, const std::string& file) {
    if (!PathInFolder(QString::fromStdString(dir.string()), QString::fromStdString(file))) return false;
    std::error_code ec;
    return fs::is_regular_file(dir / file, ec);
}

// The preamble or postamble goes into the export only when it is enabled
// and its file exists. Its own name and description are written, so that
// the import finds the file it extracts. An enabled one with an empty name
// (an older database's) is kept for the name rule to refuse: its file
// ".tdl" is no script's.
void AddAmble(const ScriptRecord* record, const char* section, const fs::path& dir, std::vector<SuiteEntry>& entries) {
    if (!record || !record->enabled) return;
    if (!record->name.empty() && !IsFile(dir, WithTdl(record->name))) return;
    entries.push_back({section, record->name, true, 0, record->description, false});
}

std::vector<SuiteEntry> ReadSuite(sqlite3* db, const std::string& pcbName, const fs::path& dir) {
    TScriptTreeData data(db);
    data.SetUut(pcbName);
    std::vector<SuiteEntry> entries;
    AddAmble(data.GetPreamble(), "Preamble0", dir, entries);
    AddAmble(data.GetPostamble(), "Postamble0", dir, entries);
    std::vector<ScriptRecord> scripts;
    data.OpenScriptList();
    while (const ScriptRecord* record = data.NextScript()) scripts.push_back(*record);
    int index = 0;
    // Every row, an empty name too (an older database's): the name rule
    // refuses it, so that no export leaves its script out.
    for (const ScriptRecord& record : scripts) {
        entries.push_back({"Script" + std::to_string(index++), record.name, record.enabled,
                           data.GetScriptLine(record.id), record.description, true});
    }
    return entries;
}

void WriteDescription(platform::IniFile& ini, const std::string& name, const std::string& description,
                      const std::vector<int>& types, const std::vector<SuiteEntry>& entries) {
    int scriptCount = 0;
    for (const SuiteEntry& entry : entries) scriptCount += entry.script ? 1 : 0;
    ini.Write("TestSuite", "Name", pcbfile::OneLine(name));
    ini.Write("TestSuite", "Description", pcbfile::OneLine(description));
    for (const char* key : {"ModuleId", "AutoRun", "VisualInspect", "CloseCover"}) ini.Write("TestSuite", key, "0");
    ini.Write("TestSuite", "ScriptCount", std::to_string(scriptCount));
    std::string qtxs;
    for (const int type : types) qtxs += (qtxs.empty() ? "" : ";") + std::to_string(type);
    ini.Write("ReqQtx", "Qtxs", qtxs);
    for (const SuiteEntry& entry : entries) {
        ini.Write(entry.section, "Name", pcbfile::OneLine(entry.name));
        ini.Write(entry.section, "Enabled", Flag(entry.enabled));
        ini.Write(entry.section, "Line", std::to_string(entry.line));
        ini.Write(entry.section, "Description", pcbfile::OneLine(entry.description));
        if (!entry.script) continue;
        ini.Write(entry.section, "Hidden", Flag(false));
        ini.Write(entry.section, "RunAlways", Flag(false));
    }
}

// Why a stored script folder gives no path: a bare name breaks the rule
// itself, a relative path (or a link) leads outside the folder.
NameFault StoredFolderFault(const std::string& stored) {
    const bool bare = stored.find_first_of("/\\") == std::string::npos;
    const NameFault fault = bare ? NameFaultOf(std::string_view(stored)) : NameFault::kNone;
    return fault == NameFault::kNone ? NameFault::kLeavesFolder : fault;
}

}  // namespace

TPcbExport::TPcbExport(sqlite3* db, std::string pcbRoot) : db_(db), pcbRoot_(std::move(pcbRoot)) {}

// Empty when the stored directory leads nowhere the PCB's folder may be.
std::string TPcbExport::ScriptDirectory(const std::string& stored) const {
    const std::optional<QString> path =
        StoredFolderPath(QString::fromStdString(pcbRoot_), QString::fromStdString(stored));
    return path ? path->toStdString() : std::string();
}

// The first stored name of the PCB that breaks the rule: the PCB's, its
// folder's or a script's (stored before names were checked). Its file would
// be left out, or come back under another name.
std::optional<std::string> TPcbExport::NameRefusal(int uutId) const {
    TUutDataSource uuts(db_);
    const auto refusal = [](NamedThing thing, const std::string& name, NameFault fault) {
        return NamedRefusal(thing, QString::fromStdString(name), fault).toStdString();
    };
    const std::string name = Text(uuts.GetValue(uutId, TUutDataSource::kItemName));
    if (!IsValidName(std::string_view(name)))
        return refusal(NamedThing::kPcb, name, NameFaultOf(std::string_view(name)));
    const std::string stored = Text(uuts.GetValue(uutId, TUutDataSource::kItemDirectory));
    const std::string dir = ScriptDirectory(stored);
    if (dir.empty()) return refusal(NamedThing::kScriptDirectory, stored, StoredFolderFault(stored));
    for (const SuiteEntry& entry : ReadSuite(db_, name, dir)) {
        if (const NameFault fault = ScriptNameFaultOf(std::string_view(entry.name)); fault != NameFault::kNone)
            return refusal(NamedThing::kScript, entry.name, fault);
        if (!IsValidFileName(std::string_view(WithTdl(entry.name))))
            return refusal(NamedThing::kScript, entry.name, NameFault::kLeavesFolder);
    }
    return std::nullopt;
}

bool TPcbExport::Write(int uutId, const std::string& zipPath, std::string* error) {
    TUutDataSource uuts(db_);
    const std::string name = Text(uuts.GetValue(uutId, TUutDataSource::kItemName));
    // An empty name too: no description file ".tts".
    if (const std::optional<std::string> refused = NameRefusal(uutId)) {
        *error = *refused;
        return false;
    }
    const fs::path dir = ScriptDirectory(Text(uuts.GetValue(uutId, TUutDataSource::kItemDirectory)));
    const std::vector<SuiteEntry> entries = ReadSuite(db_, name, dir);
    const std::vector<int> types = TQtxDataSource(db_, true, {}).GetRequiredTypes(uutId);

    platform::IniFile ini;
    WriteDescription(ini, name, Text(uuts.GetValue(uutId, TUutDataSource::kItemDescription)), types, entries);
    const fs::path descriptionPath = dir / (name + ".tts");
    if (!ini.Save(descriptionPath.string())) {
        *error = descriptionPath.string() + ": cannot be written";
        return false;
    }

    platform::ZipWriter zip;
    bool ok = zip.Create(zipPath);
    std::set<std::string> added;
    for (const SuiteEntry& entry : entries) {
        const std::string file = WithTdl(entry.name);
        if (!ok || !IsFile(dir, file) || !added.insert(file).second) continue;
        ok = zip.AddFile(file, (dir / file).string());
    }
    ok = ok && zip.AddFile(descriptionPath.filename().string(), descriptionPath.string()) && zip.Commit();
    if (!ok) *error = zip.Error();
    return ok;
}

bool TPcbExport::Run(int uutId, const SaveChooser& choose) {
    // Refused before the file is asked for: an archive without a script's
    // file, or with a name the import reads back otherwise, is no export.
    if (const std::optional<std::string> refused = NameRefusal(uutId)) {
        ShowErrorMessage(AppText::kExportRefused,
                         QString::fromUtf8(AppStrings().Format(AppText::kExportRefused, refused->c_str())));
        return false;
    }
    const std::string name = Text(TUutDataSource(db_).GetValue(uutId, TUutDataSource::kItemName));
    std::string path;
    for (;;) {
        path = choose(name + ".zip");
        if (path.empty()) return false;
        std::error_code ec;
        if (!fs::exists(path, ec)) break;
        // The old file is replaced only once the new one is complete.
        if (PromptService::Current().Show(PromptService::Icon::Question, MessageTitle(AppText::kOverwriteExport),
                                          QString::fromUtf8(AppStrings().Text(AppText::kOverwriteExport)),
                                          PromptService::Buttons::YesNo) == PromptService::Answer::Yes)
            break;
    }
    std::string error;
    if (!Write(uutId, path, &error)) {
        ShowErrorMessage(AppText::kExportFailed,
                         QString::fromUtf8(AppStrings().Format(AppText::kExportFailed, error.c_str())));
        return false;
    }
    ShowInfoMessage(AppText::kPcbExported, QString());
    return true;
}
