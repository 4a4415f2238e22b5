// Script files that are symbolic links, through export: only bytes whose
// real place is the PCB's folder go into the archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "TestDatabase.h"
#include "pcbs/archive/PcbExport.h"
#include "pcbs/database/ScriptTreeData.h"
#include "pcbs/database/UutDataSource.h"
#include "platform/ZipFile.h"

namespace fs = std::filesystem;

namespace {

// Creates or truncates the file and writes the text as it is, with no newline conversion.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class ArchiveLinkTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so uuts comes after db and root after folder. The
    // fixture adds one PCB named Board, whose folder is Board under root, with the scripts Plain
    // and Linked. Only Plain.tdl is written, so each test makes Linked.tdl itself.
    ArchiveLinkTest() : uuts(db.Db()), root(folder.Path() / "PCBs"), board(root / "Board") {
        fs::create_directories(board);
        id = uuts.AppendRecord();
        uuts.SetValue(id, TUutDataSource::kItemName, std::string("Board"));
        uuts.SetValue(id, TUutDataSource::kItemDirectory, std::string("Board"));
        tree.SetUut("Board");
        tree.AppendScript("Plain", "d", true);
        tree.AppendScript("Linked", "d", true);
        WriteText(board / "Plain.tdl", "LOG 1;\n");
    }

    // The names of the entries of the PCB's exported archive.
    std::set<std::string> Exported() {
        const fs::path zipPath = folder.Path() / "out.zip";
        std::string error;
        // A failed export is recorded but does not stop the test, and error carries the reason.
        EXPECT_TRUE(TPcbExport(db.Db(), root.string()).Write(id, zipPath.string(), &error)) << error;
        platform::ZipReader zip;
        EXPECT_TRUE(zip.Open(zipPath.string())) << zip.Error();
        std::set<std::string> names;
        for (const platform::ZipEntry& entry : zip.Entries()) names.insert(entry.name);
        return names;
    }

    TestFolder folder;
    TestDatabase db;
    TUutDataSource uuts;
    TScriptTreeData tree{db.Db()};
    fs::path root, board;
    int id = 0;
};

// secret.txt sits in the test folder, the parent of root, so the link points outside the PCB's
// folder.
TEST_F(ArchiveLinkTest, ALinkedScriptDoesNotCarryAnOutsideFileIntoTheArchive) {
    WriteText(folder.Path() / "secret.txt", "outside secret");
    fs::create_symlink(folder.Path() / "secret.txt", board / "Linked.tdl");
    const std::set<std::string> names = Exported();
    EXPECT_TRUE(names.contains("Plain.tdl")) << "control";
    EXPECT_FALSE(names.contains("Linked.tdl")) << "the file outside the PCB's folder was packed into the archive";
}

// Control: a link to another file of the same folder stays inside it.
TEST_F(ArchiveLinkTest, ALinkToAFileOfTheSameFolderIsPacked) {
    // Both names resolve inside the PCB's folder, so both are expected in the archive.
    fs::create_symlink(board / "Plain.tdl", board / "Linked.tdl");
    const std::set<std::string> names = Exported();
    EXPECT_TRUE(names.contains("Plain.tdl"));
    EXPECT_TRUE(names.contains("Linked.tdl"));
}

}  // namespace
