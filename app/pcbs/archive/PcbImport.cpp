#include "pcbs/archive/PcbImport.h"

#include <filesystem>
#include <optional>
#include <set>

#include "base/AppStrings.h"
#include "base/NameRefusal.h"
#include "base/PcbFolder.h"
#include "base/PromptService.h"
#include "base/Utilities.h"
#include "pcbs/archive/ArchiveExtraction.h"
#include "pcbs/archive/PcbArchiveRules.h"
#include "pcbs/database/QtxDataSource.h"
#include "pcbs/database/ScriptTreeData.h"
#include "pcbs/database/SqliteTransaction.h"
#include "pcbs/database/UutDataSource.h"
#include "pcbs/database/UutLookup.h"
#include "platform/IniFile.h"
#include "platform/ZipFile.h"

namespace fs = std::filesystem;

namespace {

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

PromptService::Answer Ask(AppText resource, const std::string& argument, PromptService::Buttons buttons,
                          std::optional<PromptService::Answer> defaultButton = std::nullopt) {
    return PromptService::Current().Show(PromptService::Icon::Question, MessageTitle(resource),
                                         Utf8(AppStrings().Format(resource, argument.c_str())), buttons, defaultButton);
}

void Error(AppText resource, const std::string& argument = {}) {
    ShowErrorMessage(resource, argument.empty() ? QString() : Utf8(AppStrings().Format(resource, argument.c_str())));
}

int ReadInteger(const platform::IniFile& ini, const std::string& section, const char* key, int fallback) {
    const std::optional<std::string> text = ini.Read(section, key);
    if (!text) return fallback;
    try {
        size_t used = 0;
        const int value = std::stoi(*text, &used);
        return used == text->size() ? value : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

bool ReadBool(const platform::IniFile& ini, const std::string& section, const char* key) {
    return ReadInteger(ini, section, key, 0) != 0;
}

// The PCB's name: the description entry's name before ".tts".
std::string BaseName(const std::string& entryName) {
    return entryName.substr(0, entryName.size() - std::string_view(pcbfile::kDescriptionSuffix).size());
}

bool HasSection(const platform::IniFile& ini, std::string_view wanted) {
    for (const std::string& section : ini.Sections()) {
        if (section.size() == wanted.size() &&
            std::equal(section.begin(), section.end(), wanted.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return true;
    }
    return false;
}

}  // namespace

TPcbImport::TPcbImport(sqlite3* db, std::string pcbRoot, pcbfile::ArchiveLimits limits)
    : db_(db), pcbRoot_(std::move(pcbRoot)), limits_(limits) {}

// The base name while it is free, else the first free copy name after the
// user agreed to it; empty when the user cancelled or the copy name breaks
// the rule.
std::string TPcbImport::ChooseName(const std::string& base) const {
    TUutDataSource uuts(db_);
    int retry = 0;
    while (uuts.FindUutId(pcbfile::CopyName(base, retry)) >= 0) ++retry;
    const std::string name = pcbfile::CopyName(base, retry);
    // A copy's name is a name too; a long base leaves no room for the suffix.
    if (const NameFault fault = NameFaultOf(std::string_view(name)); fault != NameFault::kNone) {
        Error(AppText::kImportRefused, NamedRefusal(NamedThing::kPcb, Utf8(name), fault).toStdString());
        return {};
    }
    if (retry > 0 &&
        Ask(AppText::kImportRenamed, name, PromptService::Buttons::OkCancel) != PromptService::Answer::Ok) {
        ShowInfoMessage(AppText::kImportCancelled, QString());
        return {};
    }
    return name;
}

TPcbImport::Folder TPcbImport::PrepareDirectory(const std::string& dir) const {
    std::error_code ec;
    if (fs::exists(dir, ec)) {
        if (Ask(AppText::kImportUseDirectory, dir, PromptService::Buttons::YesNo, PromptService::Answer::No) ==
            PromptService::Answer::Yes)
            return Folder::kExisting;
        ShowInfoMessage(AppText::kImportCancelled, QString());
        return Folder::kRefused;
    }
    if (fs::create_directories(dir, ec) && !ec) return Folder::kCreated;
    Error(AppText::kCannotCreateDirectory, dir);
    ShowInfoMessage(AppText::kImportCancelled, QString());
    return Folder::kRefused;
}

// The description entry of the archive at `zipPath` once the archive has
// passed its checks; empty when it is refused (and the reason shown).
std::string TPcbImport::OpenArchive(const std::string& zipPath, platform::ZipReader& zip) const {
    if (!zip.Open(zipPath)) {
        Error(AppText::kImportRefused, zip.Error());
        return {};
    }
    if (const auto problem = pcbfile::CheckArchiveEntries(zip.Entries(), limits_)) {
        Error(AppText::kImportRefused, *problem);
        return {};
    }
    const int descriptionIndex = pcbfile::FindDescriptionEntry(zip.Entries());
    if (descriptionIndex < 0) {
        Error(AppText::kImportNoDescription);
        return {};
    }
    const std::string entryName = zip.Entries()[static_cast<size_t>(descriptionIndex)].name;
    const std::string base = BaseName(entryName);
    if (const NameFault fault = NameFaultOf(base); fault != NameFault::kNone) {
        Error(AppText::kImportRefused, NamedRefusal(NamedThing::kPcb, Utf8(base), fault).toStdString());
        return {};
    }
    // A PCB of a self-test suite's name would be taken for that suite:
    // every script written for it would land in the self-test's.
    if (SelfTestUutId(base) != 0) {
        Error(AppText::kImportRefused, "the name '" + base + "' is reserved for a self-test suite");
        return {};
    }
    return entryName;
}

// The description as the archive holds it; none when it cannot be read.
std::optional<platform::IniFile> TPcbImport::ReadDescription(platform::ZipReader& zip) const {
    const int index = pcbfile::FindDescriptionEntry(zip.Entries());
    if (index < 0) return std::nullopt;
    std::string text;
    pcbfile::TExtractionBudget budget(limits_);
    budget.StartEntry();
    const bool read = zip.Read(static_cast<size_t>(index), [&](std::string_view chunk) {
        if (!budget.Take(chunk.size())) return false;
        text.append(chunk);
        return true;
    });
    if (!read) return std::nullopt;
    platform::IniFile ini;
    ini.Parse(text);
    return ini;
}

// Every part of the description the import writes, checked before anything
// is written: the suite, the required heads and the name of each script.
// The reason it is refused, or none.
std::optional<TPcbImport::Refusal> TPcbImport::DescriptionFault(const platform::IniFile& ini,
                                                                const std::vector<platform::ZipEntry>& entries) const {
    const Refusal invalid{AppText::kImportInvalidDescription, {}};
    if (!HasSection(ini, "TestSuite")) return invalid;
    if (HasSection(ini, "ReqQtx") && !pcbfile::ParseRequiredTypes(ini.ReadString("ReqQtx", "Qtxs"))) return invalid;
    std::vector<std::string> sections;
    for (const char* section : {"Preamble0", "Postamble0"})
        if (HasSection(ini, section)) sections.emplace_back(section);
    const int count = ReadInteger(ini, "TestSuite", "ScriptCount", 0);
    for (int i = 0; i < count; ++i) {
        const std::string section = "Script" + std::to_string(i);
        if (!HasSection(ini, section)) return Refusal{AppText::kImportSectionMissing, section};
        sections.push_back(section);
    }
    std::set<std::string> files;
    for (const std::string& section : sections) {
        const std::string name = ini.ReadString(section, "Name");
        if (const NameFault fault = ScriptNameFaultOf(std::string_view(name)); fault != NameFault::kNone)
            return Refusal{AppText::kImportRefused, NamedRefusal(NamedThing::kScript, Utf8(name), fault).toStdString()};
        files.insert(ScriptFileOf(std::string_view(name)));
    }
    return LostSpaceFault(files, entries);
}

// An older export wrote a script "abc " whose file is "abc .tdl"; the
// description gives the name back as "abc" (a value keeps no space at its
// ends), and that script would come without its file. A file no script
// names, that would be a script's with the spaces at its ends dropped, is
// refused for the name it was written for.
std::optional<TPcbImport::Refusal> TPcbImport::LostSpaceFault(const std::set<std::string>& files,
                                                              const std::vector<platform::ZipEntry>& entries) {
    constexpr std::string_view kTdl = ".tdl";
    for (const platform::ZipEntry& entry : entries) {
        if (!entry.name.ends_with(kTdl) || files.contains(entry.name)) continue;
        const std::string stem = entry.name.substr(0, entry.name.size() - kTdl.size());
        const QString trimmed = Utf8(stem).trimmed();
        if (trimmed.isEmpty() || trimmed == Utf8(stem) ||
            !files.contains(ScriptFileOf(std::string_view(trimmed.toStdString()))))
            continue;
        return Refusal{AppText::kImportRefused,
                       NamedRefusal(NamedThing::kScript, Utf8(stem), NameFault::kSpaceAtEnd).toStdString()};
    }
    return std::nullopt;
}

bool TPcbImport::Run(const std::string& zipPath) {
    platform::ZipReader zip;
    const std::string entryName = OpenArchive(zipPath, zip);
    if (entryName.empty()) return false;
    const std::optional<platform::IniFile> ini = ReadDescription(zip);
    if (!ini) {
        Error(AppText::kImportInvalidDescription);
        return false;
    }
    if (const std::optional<Refusal> fault = DescriptionFault(*ini, zip.Entries())) {
        Error(fault->resource, fault->argument);
        return false;
    }
    const std::string name = ChooseName(BaseName(entryName));
    if (name.empty()) return false;
    const std::string dir = (fs::path(pcbRoot_) / name).string();
    const Folder folder = PrepareDirectory(dir);
    if (folder == Folder::kRefused) return false;
    // The rows go in whole or not at all, and the files with them.
    const auto commitRows = [&](std::string* error) {
        TSqliteTransaction transaction(db_);
        if (transaction.Ok() && WriteSuite(*ini, name) && transaction.Commit()) return true;
        *error = "the PCB cannot be added to the database";
        return false;
    };
    std::string error;
    if (!pcbfile::ExtractArchive(zip, dir, limits_, commitRows, &error)) {
        std::error_code ignored;
        if (folder == Folder::kCreated) fs::remove(dir, ignored);
        Error(AppText::kImportRefused, error);
        return false;
    }
    return true;
}

bool TPcbImport::WriteSuite(const platform::IniFile& ini, const std::string& name) const {
    TUutDataSource uuts(db_);
    const int uutId = uuts.AppendRecord();
    if (uutId <= 0) return false;
    uuts.SetValue(uutId, TUutDataSource::kItemName, name);
    uuts.SetValue(uutId, TUutDataSource::kItemDescription, ini.ReadString("TestSuite", "Description"));
    uuts.SetValue(uutId, TUutDataSource::kItemDirectory, name);
    if (HasSection(ini, "ReqQtx")) {
        const std::optional<std::vector<int>> types = pcbfile::ParseRequiredTypes(ini.ReadString("ReqQtx", "Qtxs"));
        TQtxDataSource qtxs(db_, true, {});
        for (const int type : types.value_or(std::vector<int>{})) qtxs.AddRequiredType(uutId, type);
    }
    return ImportSection(ini, name, TScriptTreeData::kPreamble, "Preamble", 1) &&
           ImportSection(ini, name, TScriptTreeData::kPostamble, "Postamble", 1) &&
           ImportSection(ini, name, TScriptTreeData::kRunList, "Script",
                         ReadInteger(ini, "TestSuite", "ScriptCount", 0));
}

// A missing preamble or postamble section gives the default one.
bool TPcbImport::ImportSection(const platform::IniFile& ini, const std::string& pcbName, int kind,
                               const std::string& base, int count) const {
    TScriptTreeData data(db_);
    for (int i = 0; i < count; ++i) {
        const std::string section = base + std::to_string(i);
        if (!HasSection(ini, section)) {
            const bool preamble = kind == TScriptTreeData::kPreamble;
            if (!data.AddScript(pcbName, kind, preamble ? "Preamble" : "Postamble", false,
                                preamble ? TScriptTreeData::kPreambleLine : TScriptTreeData::kPostambleLine,
                                preamble ? "Preamble for test" : "Postamble for test"))
                return false;
            continue;
        }
        // A run-list script without a line of its own keeps its place:
        // a negative line would make it a second preamble or postamble.
        int line = ReadInteger(ini, section, "Line", -1);
        if (kind == TScriptTreeData::kRunList && line < 0) line = i;
        if (!data.AddScript(pcbName, kind, ini.ReadString(section, "Name"), ReadBool(ini, section, "Enabled"), line,
                            ini.ReadString(section, "Description")))
            return false;
    }
    return true;
}
