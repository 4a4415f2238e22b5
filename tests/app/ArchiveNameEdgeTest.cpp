// Names at the edges of what the tree and the folder accept, through export
// and import.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingPromptService.h"
#include "TestDatabase.h"
#include "base/NameRefusal.h"
#include "base/PcbFolder.h"
#include "pcbs/archive/PcbExport.h"
#include "pcbs/archive/PcbImport.h"
#include "pcbs/database/ScriptTreeData.h"
#include "pcbs/database/UutDataSource.h"
#include "platform/ZipFile.h"

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ArchiveNameEdgeTest : public ::testing::Test {
protected:
    ArchiveNameEdgeTest() : uuts(db.Db()), root(folder.Path() / "PCBs") { fs::create_directories(root); }

    void Reset() {
        db.Exec("DELETE FROM script; DELETE FROM testsuite; DELETE FROM qtx; DELETE FROM uut");
        fs::remove_all(root);
        fs::create_directories(root);
        prompts.prompts.clear();
    }
    int AddPcb(const std::string& name) {
        const int id = uuts.AppendRecord();
        uuts.SetValue(id, TUutDataSource::kItemName, name);
        uuts.SetValue(id, TUutDataSource::kItemDirectory, name);
        fs::create_directories(root / name);
        return id;
    }
    // A PCB `pcb` holding one script "S" with a line of its own.
    int AddPcbWithScript(const std::string& pcb) {
        const int id = AddPcb(pcb);
        TScriptTreeData tree(db.Db());
        tree.SetUut(pcb);
        tree.AppendScript("S", "d", true);
        WriteText(root / pcb / "S.tdl", "LOG 1;\n");
        return id;
    }
    std::string Prompts() const {
        std::string all;
        for (const auto& p : prompts.prompts) all += p.text.toStdString() + " | ";
        return all;
    }
    // Export of a PCB "Board" holding one script `name` stored in the file
    // `file`, then import into an empty root.
    void RoundTrip(const std::string& name, const std::string& file) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(IsValidName(QString::fromUtf8(name.c_str())));
        Reset();
        const int id = AddPcb("Board");
        TScriptTreeData tree(db.Db());
        tree.SetUut("Board");
        tree.AppendScript(name, "d", true);
        WriteText(root / "Board" / file, "LOG \"x\";\n");
        const fs::path zipPath = folder.Path() / "out.zip";
        std::string error;
        ASSERT_TRUE(TPcbExport(db.Db(), root.string()).Write(id, zipPath.string(), &error)) << error;
        Reset();
        EXPECT_TRUE(TPcbImport(db.Db(), root.string(), {}).Run(zipPath.string())) << Prompts();
        EXPECT_GT(uuts.FindUutId("Board"), 0);
        tree.SetUut("Board");
        tree.OpenScriptList();
        const ScriptRecord* script = tree.NextScript();
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->name, name);
        EXPECT_EQ(ReadText(root / "Board" / file), "LOG \"x\";\n");
    }

    TestFolder folder;
    TestDatabase db;
    TUutDataSource uuts;
    fs::path root;
    RecordingPromptService prompts;
};

// Control: a name whose file gets ".tdl" appended comes back.
TEST_F(ArchiveNameEdgeTest, ControlPlainNameComesBack) { RoundTrip("Check tts", "Check tts.tdl"); }

// Control: a stored name ending in ".tdl" is its own file name.
TEST_F(ArchiveNameEdgeTest, ANameEndingInTdlKeepsItsFile) { RoundTrip("Old.tdl", "Old.tdl"); }

// A name holding ".tdl" but ending in ".tts" gets its extension, so its file
// is not taken for the archive's description.
TEST_F(ArchiveNameEdgeTest, ANameHoldingTdlAndEndingInTtsComesBack) { RoundTrip("v2.tdl.tts", "v2.tdl.tts.tdl"); }

TEST_F(ArchiveNameEdgeTest, ANameHoldingTdlInTheMiddleComesBack) { RoundTrip("old.tdl copy", "old.tdl copy.tdl"); }

// An archive whose script entry ending in ".tts" comes before the
// description, as older exports wrote it. Control: the same archive
// without that entry.
TEST_F(ArchiveNameEdgeTest, TheDescriptionIsTheLastTtsEntry) {
    for (const bool extra : {false, true}) {
        SCOPED_TRACE(extra);
        Reset();
        const int id = AddPcbWithScript("Board");
        const fs::path exported = folder.Path() / "exported.zip";
        std::string error;
        ASSERT_TRUE(TPcbExport(db.Db(), root.string()).Write(id, exported.string(), &error)) << error;
        WriteText(folder.Path() / "v2.tdl.tts", "LOG 2;\n");
        const fs::path zipPath = folder.Path() / "older.zip";
        platform::ZipWriter zip;
        ASSERT_TRUE(zip.Create(zipPath.string()));
        if (extra) {
            ASSERT_TRUE(zip.AddFile("v2.tdl.tts", (folder.Path() / "v2.tdl.tts").string()));
        }
        ASSERT_TRUE(zip.AddFile("S.tdl", (root / "Board" / "S.tdl").string()));
        ASSERT_TRUE(zip.AddFile("Board.tts", (root / "Board" / "Board.tts").string()));
        ASSERT_TRUE(zip.Commit()) << zip.Error();
        Reset();
        EXPECT_TRUE(TPcbImport(db.Db(), root.string(), {}).Run(zipPath.string())) << Prompts();
        EXPECT_GT(uuts.FindUutId("Board"), 0);
        EXPECT_EQ(ReadText(root / "Board" / "S.tdl"), "LOG 1;\n");
    }
}

// Names the description file could read back otherwise: a '=', a comment
// sign or a bracket at the start, a dot at the end, a no-break space
// inside. Control: a plain name.
TEST_F(ArchiveNameEdgeTest, ANameTheDescriptionCouldMisreadComesBack) {
    const struct {
        const char* label;
        std::string name;
    } rows[] = {
        {"plain", "Check"},
        {"equals sign", "a=b"},
        {"semicolon first", ";x"},
        {"hash first", "#x"},
        {"section brackets", "[x]"},
        {"dot at the end", "abc."},
        {"no-break space inside",
         "a\xC2\xA0"
         "b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        RoundTrip(row.name, row.name + ".tdl");
    }
}

// Two scripts whose names differ only by case are two files on this system;
// each comes back with its own text. Control: two names that differ
// otherwise.
TEST_F(ArchiveNameEdgeTest, NamesDifferingOnlyByCaseKeepTheirOwnText) {
    const struct {
        const char* first;
        const char* second;
    } rows[] = {{"Abc", "Xyz"}, {"Abc", "abc"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.second);
        Reset();
        const int id = AddPcb("Board");
        TScriptTreeData tree(db.Db());
        tree.SetUut("Board");
        tree.AppendScript(row.first, "d", true);
        tree.AppendScript(row.second, "d", true);
        WriteText(root / "Board" / (std::string(row.first) + ".tdl"), "LOG 1;\n");
        WriteText(root / "Board" / (std::string(row.second) + ".tdl"), "LOG 2;\n");
        const fs::path zipPath = folder.Path() / "out.zip";
        std::string error;
        ASSERT_TRUE(TPcbExport(db.Db(), root.string()).Write(id, zipPath.string(), &error)) << error;
        Reset();
        EXPECT_TRUE(TPcbImport(db.Db(), root.string(), {}).Run(zipPath.string())) << Prompts();
        tree.SetUut("Board");
        tree.OpenScriptList();
        std::vector<std::string> names;
        while (const ScriptRecord* script = tree.NextScript()) names.push_back(script->name);
        EXPECT_EQ(names, (std::vector<std::string>{row.first, row.second}));
        EXPECT_EQ(ReadText(root / "Board" / (std::string(row.first) + ".tdl")), "LOG 1;\n");
        EXPECT_EQ(ReadText(root / "Board" / (std::string(row.second) + ".tdl")), "LOG 2;\n");
    }
}

// An archive of a PCB whose name is taken is imported under a new name
// (" - Copy" added): that name is a name too, or the import is refused
// saying why. Either way no stored PCB name breaks the rule. Control: a
// short name.
TEST_F(ArchiveNameEdgeTest, ACopyOfATakenNameIsAValidName) {
    for (const int length : {5, 245, 248, 251}) {
        SCOPED_TRACE(length);
        const std::string name(static_cast<size_t>(length), 'p');
        Reset();
        const int id = AddPcbWithScript(name);
        const fs::path zipPath = folder.Path() / "out.zip";
        std::string error;
        ASSERT_TRUE(TPcbExport(db.Db(), root.string()).Write(id, zipPath.string(), &error)) << error;
        TPcbImport(db.Db(), root.string(), {}).Run(zipPath.string());
        const int pcbs = db.Int("SELECT COUNT(*) FROM uut");
        for (int row = 0; row < pcbs; ++row) {
            const std::string stored =
                db.Text("SELECT name FROM uut ORDER BY id LIMIT 1 OFFSET " + std::to_string(row));
            EXPECT_TRUE(IsValidName(std::string_view(stored))) << stored.size() << " bytes | " << Prompts();
        }
        if (length == 5) {
            EXPECT_EQ(pcbs, 2) << Prompts();
        }
    }
}

// A stored script folder that breaks the rule is refused on export for the
// reason it breaks it, as a typed one is. Control: a relative path, which
// does lead outside the folder.
TEST_F(ArchiveNameEdgeTest, AStoredScriptFolderIsRefusedForItsOwnReason) {
    using enum NameFault;
    const struct {
        std::string stored;
        NameFault fault;
    } rows[] = {
        {"../Other", kLeavesFolder},       {"..", kReserved}, {"Folder ", kSpaceAtEnd}, {"a:b", kCharacter},
        {std::string(300, 'f'), kTooLong},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        Reset();
        const int id = AddPcb("Board");
        uuts.SetValue(id, TUutDataSource::kItemDirectory, row.stored);
        std::string error;
        EXPECT_FALSE(TPcbExport(db.Db(), root.string()).Write(id, (folder.Path() / "out.zip").string(), &error));
        EXPECT_EQ(
            error,
            NamedRefusal(NamedThing::kScriptDirectory, QString::fromStdString(row.stored), row.fault).toStdString());
    }
}

// A PCB exports to the archive the program suggests, "<name>.zip" beside
// the PCBs, and comes back, whatever the length of its name up to the
// longest whose files ("<name>.tts", "<name>.log") fit a file name of 255
// bytes; nothing else is left in the folder. One byte more is refused.
TEST_F(ArchiveNameEdgeTest, APcbOfAnyValidNameExportsToItsSuggestedNameAndComesBack) {
    const std::string longest(251, 'a');
    ASSERT_TRUE(IsValidName(QString::fromStdString(longest)));
    EXPECT_FALSE(IsValidName(QString::fromStdString(longest + "a")));
    const struct {
        const char* label;
        std::string name;
    } rows[] = {
        {"short", "Board"},
        {"244 bytes", std::string(244, 'b')},
        {"245 bytes", std::string(245, 'c')},
        {"two-byte letters, 250 bytes", Repeated("\xC3\xA9", 125)},
        {"the longest", longest},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string& name = row.name;
        ASSERT_TRUE(IsValidName(QString::fromStdString(name)));
        Reset();
        const int id = AddPcbWithScript(name);
        const fs::path out = folder.Path() / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        std::string suggested;
        EXPECT_TRUE(TPcbExport(db.Db(), root.string()).Run(id, [&](const std::string& offered) {
            suggested = offered;
            return (out / offered).string();
        })) << Prompts();
        EXPECT_EQ(suggested, name + ".zip");
        std::vector<fs::path> written;
        for (const auto& entry : fs::directory_iterator(out)) written.push_back(entry.path().filename());
        EXPECT_EQ(written, std::vector<fs::path>{name + ".zip"});
        Reset();
        EXPECT_TRUE(TPcbImport(db.Db(), root.string(), {}).Run((out / (name + ".zip")).string())) << Prompts();
        EXPECT_GT(uuts.FindUutId(name), 0);
        EXPECT_EQ(ReadText(root / name / "S.tdl"), "LOG 1;\n");
    }
}

// The limit counts bytes: a two-byte letter counts twice. Control: the same
// count of one-byte letters.
TEST_F(ArchiveNameEdgeTest, TheNameLimitCountsUtf8Bytes) {
    EXPECT_TRUE(IsValidName(QString(125, QChar(0x00E9)) + QStringLiteral("a")));
    EXPECT_FALSE(IsValidName(QString(126, QChar(0x00E9))));
    EXPECT_TRUE(IsValidName(QString(126, QLatin1Char('e'))));
}

}  // namespace
