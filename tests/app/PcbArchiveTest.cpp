/*
 * Tests the PCB archive rules and the round trip of a PCB through TPcbExport and TPcbImport, using
 * a test database and a temporary folder with a "PCBs" root. Archives are built entry by entry
 * with libzip through RawZip, so the tests can make entries that the export never writes: links,
 * devices, odd paths, or stated sizes that differ from the real ones (StateSizes). Each import
 * records its prompts in RecordingPromptService, which also hands back the queued answers. Refused
 * imports are then checked against the database and the folders, which must hold what they held
 * before.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>

#include "RecordingPromptService.h"
#include "ScopedSeam.h"
#include "TestDatabase.h"
#include "base/AppStrings.h"
#include "base/NameRefusal.h"
#include "base/PcbFolder.h"
#include "pcbs/archive/ArchiveExtraction.h"
#include "pcbs/archive/PcbArchiveRules.h"
#include "pcbs/archive/PcbExport.h"
#include "pcbs/archive/PcbImport.h"
#include "pcbs/database/QtxDataSource.h"
#include "pcbs/database/ScriptTreeData.h"
#include "pcbs/database/UutDataSource.h"
#include "platform/IniFile.h"
#include "platform/ZipFile.h"

namespace fs = std::filesystem;
using Answer = PromptService::Answer;

namespace {

// The temporary stream flushes and closes at the end of the statement. No error is reported, so a
// missing parent folder simply leaves no file.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Reads in binary so the bytes come back exactly as written. A file that cannot be opened gives an
// empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives the names in the order the reader lists them, which the export test compares against the
// order it expects. If the archive cannot be opened, this records a non-fatal failure and returns
// an empty list.
std::vector<std::string> EntryNames(const fs::path& zipPath) {
    platform::ZipReader zip;
    EXPECT_TRUE(zip.Open(zipPath.string())) << zip.Error();
    std::vector<std::string> names;
    for (const platform::ZipEntry& entry : zip.Entries()) names.push_back(entry.name);
    return names;
}

// An archive built entry by entry, for what our own writer never makes.
class RawZip {
public:
    // ZIP_TRUNCATE lets a reused path such as hostile.zip start empty on each loop round. The
    // error code from zip_open is not checked.
    explicit RawZip(const fs::path& path) {
        int code = 0;
        zip_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    }
    // The default mode marks a regular file. The mode goes into the upper 16 bits of the external
    // attributes with a Unix host, which is where readers take the Unix file type and permission
    // bits. Returns *this so that calls can be chained.
    RawZip& Add(const std::string& name, const std::string& bytes, mode_t mode = S_IFREG | 0644) {
        // zip_source_buffer is given no ownership (freep 0), and the bytes are read only at
        // zip_close, so they must outlive the handle. A deque never moves its existing elements on
        // push_back, so the earlier pointers stay valid.
        texts_.push_back(bytes);
        zip_source_t* source = zip_source_buffer(zip_, texts_.back().data(), texts_.back().size(), 0);
        const zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0) << name;
        zip_file_set_external_attributes(zip_, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(mode) << 16);
        return *this;
    }
    // Nothing reaches the disk before this call, and no destructor makes it, so every RawZip chain
    // must end with Close.
    void Close() { EXPECT_EQ(zip_close(zip_), 0); }

private:
    // Null if zip_open failed; later calls then fail their expectations.
    zip_t* zip_;
    std::deque<std::string> texts_;
};

// Rewrites the uncompressed size that the local and the central header of
// every entry state, leaving the data as it is: what a hostile archiver
// can do to get past the stated-size checks.
void StateSizes(const fs::path& zipPath, uint32_t size) {
    // The local headers are walked first, then the central directory, and the walk must end on the
    // end-of-directory record. This relies on each local header carrying the compressed size at
    // offset 18.
    std::string bytes = ReadText(zipPath);
    const auto u16 = [&](size_t at) {
        // Little-endian read. The unsigned char casts keep bytes of 0x80 and above from
        // sign-extending.
        return static_cast<size_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                               << 8);
    };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const auto put = [&](size_t at) { std::memcpy(&bytes[at], &size, sizeof size); };  // little-endian host
    size_t at = 0;
    // A local header is 30 fixed bytes, then the name (length at offset 26), the extra field
    // (offset 28) and the data (compressed size at offset 18). The uncompressed size sits at
    // offset 22. For example, "A.tdl" with no extra field and 20 compressed bytes puts the next
    // header at at + 55.
    for (; u32(at) == 0x04034b50; at += 30 + u16(at + 26) + u16(at + 28) + u32(at + 18)) put(at + 22);
    // A central header is 46 fixed bytes, then the name (offset 28), the extra field (offset 30)
    // and the comment (offset 32). Its uncompressed size sits at offset 24.
    for (; u32(at) == 0x02014b50; at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32)) put(at + 24);
    // If the walk lands anywhere else, the offsets were misread. ASSERT_EQ returns before the file
    // is rewritten.
    ASSERT_EQ(u32(at), 0x06054b50u) << "end of the central directory";
    WriteText(zipPath, bytes);
}

// Sorted because directory_iterator gives no defined order. The expected lists in the tests are
// sorted to match.
std::vector<std::string> FolderNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

const std::string kDescription =
    "[TestSuite]\nName=Board\nDescription=d\nScriptCount=1\n[ReqQtx]\nQtxs=9\n[Script0]\nName=A\nEnabled=1\nLine=0\n";

class PcbArchiveTest : public ::testing::Test {
protected:
    // folder and db are declared before uuts and root, so they are built first. That matters
    // because uuts needs db.Db() and root needs folder.Path().
    PcbArchiveTest() : uuts(db.Db()), root(folder.Path() / "PCBs") { fs::create_directories(root); }

    // The stored directory is the bare name, which the code resolves under the PCBs' root. The
    // folder is created so that the PCB exists both on disk and in the uut table.
    int AddPcb(const std::string& name, const std::string& description = {}) {
        const int id = uuts.AppendRecord();
        uuts.SetValue(id, TUutDataSource::kItemName, name);
        uuts.SetValue(id, TUutDataSource::kItemDescription, description);
        uuts.SetValue(id, TUutDataSource::kItemDirectory, name);
        fs::create_directories(root / name);
        return id;
    }

    // A fresh importer for each call. The default limits are used unless a test passes smaller
    // ones.
    bool Import(const fs::path& zipPath, const pcbfile::ArchiveLimits& limits = {}) {
        return TPcbImport(db.Db(), root.string(), limits).Run(zipPath.string());
    }

    // Every prompt recorded so far, oldest first. Tests that loop clear prompts.prompts before
    // each round, so the counts refer to one import.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& prompt : prompts.prompts) texts.push_back(prompt.text.toStdString());
        return texts;
    }

    TestFolder folder;
    TestDatabase db;
    TUutDataSource uuts;
    fs::path root;
    RecordingPromptService prompts;
};

// A result that tests true is a refusal. Two plain entries give none; one flagged entry, one byte
// over kMaxEntryBytes, or one entry over kMaxEntries each give one.
TEST(PcbArchiveRules, EntriesThatAreNoPlainFilesAreRefused) {
    using platform::ZipEntry;
    EXPECT_FALSE(pcbfile::CheckArchiveEntries({{"a.tdl", 10}, {"b.tts", 10}}));
    EXPECT_TRUE(pcbfile::CheckArchiveEntries({{"a.tdl", 10, false, true}}));
    EXPECT_TRUE(pcbfile::CheckArchiveEntries({{"a.tdl", pcbfile::kMaxEntryBytes + 1}}));
    EXPECT_TRUE(pcbfile::CheckArchiveEntries(std::vector<ZipEntry>(pcbfile::kMaxEntries + 1, ZipEntry{"a", 1})));
}

TEST(PcbArchiveRules, TheExtractionBudgetCountsRealBytes) {
    // In order: the entry count, the bytes of one entry, and the bytes of all entries.
    const pcbfile::ArchiveLimits limits{10, 100, 250};
    struct Step {
        bool newEntry;
        uint64_t bytes;
        bool taken;
        const char* refusal;
    };
    // Trace: 60 + 40 fills the first entry to 100. One more byte would make 101, so it is refused
    // for the entry. A new entry of 100 brings the total to 200. A new entry of 51 would make 251
    // of 250, so it is refused for the total. Its entry then takes 50, giving exactly 250, and a
    // later single byte is refused. Refused takes are never counted.
    const Step steps[] = {
        {true, 60, true, ""},
        {false, 40, true, ""},
        {false, 1, false, "the entry 'e' is too large"},
        {true, 100, true, ""},
        {true, 51, false, "its files are too large"},
        {false, 50, true, ""},
        {true, 0, true, ""},
        {false, 1, false, "its files are too large"},
    };
    pcbfile::TExtractionBudget budget(limits);
    for (const Step& step : steps) {
        if (step.newEntry) budget.StartEntry();
        EXPECT_EQ(budget.Take(step.bytes), step.taken) << step.bytes;
        if (!step.taken) {
            EXPECT_EQ(budget.Refusal("e"), step.refusal) << step.bytes;
        }
    }
}

TEST(PcbArchiveRules, RequiredTypesAndCopyNames) {
    // An empty text gives no types, and one trailing ';' is allowed. Spaces, hex, decimals, empty
    // fields and letters are refused.
    EXPECT_EQ(pcbfile::ParseRequiredTypes("8;10"), (std::vector<int>{8, 10}));
    EXPECT_EQ(pcbfile::ParseRequiredTypes(""), std::vector<int>{});
    EXPECT_EQ(pcbfile::ParseRequiredTypes("9;"), std::vector<int>{9});
    for (const char* bad : {"8;x", "8;;10", " 8", "0x8", "8.0"}) EXPECT_FALSE(pcbfile::ParseRequiredTypes(bad)) << bad;

    // Zero gives the name itself, one gives " - Copy", and n from two upward gives " - Copy (n)".
    EXPECT_EQ(pcbfile::CopyName("Board", 0), "Board");
    EXPECT_EQ(pcbfile::CopyName("Board", 1), "Board - Copy");
    EXPECT_EQ(pcbfile::CopyName("Board", 2), "Board - Copy (2)");
}

// A stored script name is judged as its file gives it back, less its
// ".tdl": the export refuses it with that name's reason, never leaving the
// script out or writing a name the tree refuses; beside a name whose bare
// part is good, which is exported.
TEST_F(PcbArchiveTest, AStoredScriptNameIsJudgedWithoutItsSuffix) {
    const struct {
        const char* name;
        NameFault fault;
    } cases[] = {
        {"Test 1.tdl", NameFault::kNone},
        {".tdl", NameFault::kEmpty},
        {"abc .tdl", NameFault::kSpaceAtEnd},
        {"...tdl", NameFault::kReserved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty tables and an empty root, holding only the one PCB and its
        // one script.
        db.Exec("DELETE FROM script; DELETE FROM testsuite; DELETE FROM qtx; DELETE FROM uut");
        fs::remove_all(root);
        const int id = AddPcb("Board");
        TScriptTreeData tree(db.Db());
        tree.SetUut("Board");
        tree.AppendScript(c.name, "d", true);
        // The file is written under the stored name as given, since every case already ends in
        // ".tdl".
        WriteText(root / "Board" / c.name, "LOG \"x\";\n");
        std::string error;
        const bool written = TPcbExport(db.Db(), root.string()).Write(id, (folder.Path() / "out.zip").string(), &error);
        // On refusal Write returns false and sets error to the same text NamedRefusal gives for
        // the stripped name.
        EXPECT_EQ(written, c.fault == NameFault::kNone) << error;
        if (c.fault != NameFault::kNone)
            EXPECT_EQ(error, NamedRefusal(NamedThing::kScript, QString::fromUtf8(c.name), c.fault).toStdString());
    }
}

// Whatever name the script tree and the PCB grid accept (the one rule) is
// exported and imported back unchanged, as the PCB's and as a script's name.
TEST_F(PcbArchiveTest, EveryAcceptedNameComesBackFromItsOwnArchive) {
    const char* const names[] = {
        "Mike's check", "Prüfung Ω 2", "two  spaces", "notes.tts check", "a;b=c #1", "[section]", "..x", "Test 1.tdl",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Both checks must accept the name first, so a failure below lies in the export or the
        // import, not in the name.
        ASSERT_TRUE(IsValidName(QString::fromUtf8(name)));
        ASSERT_EQ(ScriptNameFaultOf(QString::fromUtf8(name)), NameFault::kNone);
        db.Exec("DELETE FROM script; DELETE FROM testsuite; DELETE FROM qtx; DELETE FROM uut");
        fs::remove_all(root);
        const int id = AddPcb(name);
        TScriptTreeData tree(db.Db());
        tree.SetUut(name);
        tree.AppendScript(name, "d", true);
        // The script's file is the name plus ".tdl", unless the name already holds ".tdl". "Test
        // 1.tdl" stays as it is; "..x" becomes "..x.tdl".
        const std::string file =
            std::string(name).find(".tdl") == std::string::npos ? name + std::string(".tdl") : name;
        WriteText(root / name / file, "LOG \"x\";\n");
        const fs::path zipPath = folder.Path() / "out.zip";
        std::string error;
        ASSERT_TRUE(TPcbExport(db.Db(), root.string()).Write(id, zipPath.string(), &error)) << error;

        // Clearing the database and the root means the import meets no taken name. It then asks
        // nothing, which is why no prompts are expected.
        db.Exec("DELETE FROM script; DELETE FROM testsuite; DELETE FROM qtx; DELETE FROM uut");
        fs::remove_all(root);
        fs::create_directories(root);
        prompts.prompts.clear();
        ASSERT_TRUE(Import(zipPath)) << (Texts().empty() ? std::string() : Texts()[0]);
        EXPECT_TRUE(Texts().empty());
        EXPECT_GT(uuts.FindUutId(name), 0);
        tree.SetUut(name);
        tree.OpenScriptList();
        const ScriptRecord* script = tree.NextScript();
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->name, name);
        EXPECT_EQ(ReadText(root / name / file), "LOG \"x\";\n");
    }
}

TEST_F(PcbArchiveTest, ExportThenImportGivesACopyWithSuiteHeadsAndFiles) {
    const int id = AddPcb("Board", "Main 'board'\nrev B");
    TQtxDataSource qtxs(db.Db(), true, {});
    qtxs.AddRequiredType(id, 8);
    qtxs.AddRequiredType(id, 10);
    TScriptTreeData tree(db.Db());
    tree.SetUut("Board");
    tree.SetPreamble("Init", "Power up", true);
    tree.SetPostamble("Off", "Power down", false);
    tree.AppendScript("A", "first", true);
    tree.AppendScript("B.tdl", "second", false);
    for (const char* file : {"Init.tdl", "Off.tdl", "A.tdl", "B.tdl"})
        WriteText(root / "Board" / file, std::string("// ") + file + "\n");

    const fs::path zipPath = folder.Path() / "Board.zip";
    std::string error;
    ASSERT_TRUE(TPcbExport(db.Db(), root.string()).Write(id, zipPath.string(), &error)) << error;
    // Scripts come first, in tree order, then the description last.
    EXPECT_EQ(EntryNames(zipPath), (std::vector<std::string>{"Init.tdl", "A.tdl", "B.tdl", "Board.tts"}))
        << "a disabled postamble is left out";

    platform::IniFile tts;
    ASSERT_TRUE(tts.Load((root / "Board" / "Board.tts").string()));
    // The line break in the description is stored as a space. The import gives the same text back.
    EXPECT_EQ(tts.ReadString("TestSuite", "Description"), "Main 'board' rev B");
    EXPECT_EQ(tts.ReadString("TestSuite", "ScriptCount"), "2") << "the sections written, not the tree's entries";
    EXPECT_EQ(tts.ReadString("ReqQtx", "Qtxs"), "8;10");
    EXPECT_EQ(tts.ReadString("Preamble0", "Name"), "Init");
    EXPECT_EQ(tts.ReadString("Script1", "Name"), "B.tdl");
    EXPECT_EQ(tts.ReadString("Script1", "Enabled"), "0");
    EXPECT_FALSE(tts.Read("Postamble0", "Name"));

    // Board still exists, so the import proposes "Board - Copy". That proposal is the one prompt,
    // and it names the copy.
    ASSERT_TRUE(Import(zipPath));
    const int copy = uuts.FindUutId("Board - Copy");
    ASSERT_GT(copy, 0);
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find("'Board - Copy'"), std::string::npos);
    EXPECT_EQ(std::get<std::string>(uuts.GetValue(copy, TUutDataSource::kItemDirectory)), "Board - Copy");
    EXPECT_EQ(std::get<std::string>(uuts.GetValue(copy, TUutDataSource::kItemDescription)), "Main 'board' rev B");
    EXPECT_EQ(qtxs.GetRequiredTypes(copy), (std::vector<int>{8, 10}));
    EXPECT_EQ(ReadText(root / "Board - Copy" / "A.tdl"), "// A.tdl\n");

    tree.SetUut("Board - Copy");
    ASSERT_TRUE(tree.GetPreamble());
    EXPECT_EQ(tree.GetPreamble()->name, "Init");
    EXPECT_TRUE(tree.GetPreamble()->enabled);
    // The preamble is stored at line -1, before the run list.
    EXPECT_EQ(db.Int("SELECT line FROM script WHERE name = 'Init' AND testsuite = " + std::to_string(tree.SuiteId())),
              -1);
    ASSERT_TRUE(tree.GetPostamble());
    // With no Postamble section in the archive, the import creates the default postamble,
    // disabled.
    EXPECT_EQ(tree.GetPostamble()->name, "Postamble");
    EXPECT_EQ(tree.GetPostamble()->description, "Postamble for test");
    EXPECT_FALSE(tree.GetPostamble()->enabled);
    std::vector<std::pair<std::string, bool>> scripts;
    tree.OpenScriptList();
    while (const ScriptRecord* record = tree.NextScript()) scripts.emplace_back(record->name, record->enabled);
    EXPECT_EQ(scripts, (std::vector<std::pair<std::string, bool>>{{"A", true}, {"B.tdl", false}}));
}

TEST_F(PcbArchiveTest, TakenNamesProposeTheNextCopyAndCancelWritesNothing) {
    AddPcb("Board");
    AddPcb("Board - Copy");
    const fs::path zipPath = folder.Path() / "in.zip";
    RawZip(zipPath).Add("Board.tts", kDescription).Close();
    // With Board and Board - Copy taken, the proposal is Board - Copy (2). Cancel adds a second
    // prompt, and no folder or row is created.
    prompts.answers = {Answer::Cancel};
    EXPECT_FALSE(Import(zipPath));
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_NE(Texts()[0].find("'Board - Copy (2)'"), std::string::npos);
    EXPECT_EQ(Texts()[1], "PCB import is cancelled");
    EXPECT_FALSE(fs::exists(root / "Board - Copy (2)"));
    EXPECT_EQ(uuts.FindUutId("Board - Copy (2)"), -1);
}

// Sections without "Line" keep their order in the run list rather than
// taking the preamble's line; missing preamble and postamble sections give
// the default ones.
TEST_F(PcbArchiveTest, ScriptsWithoutALineKeepTheirPlace) {
    const fs::path zipPath = folder.Path() / "in.zip";
    RawZip(zipPath).Add("P.tts", "[TestSuite]\nScriptCount=2\n[Script0]\nName=A\n[Script1]\nName=B\n").Close();
    ASSERT_TRUE(Import(zipPath));
    EXPECT_EQ(db.Text("SELECT group_concat(name || ':' || line) FROM script WHERE line >= 0 ORDER BY line"), "A:0,B:1");
    EXPECT_EQ(db.Text("SELECT description FROM script WHERE line = -1"), "Preamble for test");
}

// An old file that cannot be put back after a refused move stays where it
// was moved aside, and the refusal names that folder.
TEST_F(PcbArchiveTest, AnOldFileThatCannotBePutBackIsKeptAndNamed) {
    const fs::path board = root / "Board";
    fs::create_directories(board);
    WriteText(board / "A.tdl", "old A");
    WriteText(board / "B.tdl", "old B");
    const fs::path zipPath = folder.Path() / "in.zip";
    RawZip(zipPath).Add("Board.tts", kDescription).Add("A.tdl", "new A").Add("B.tdl", "new B").Close();
    // The move of the new B into place fails, and so does the put-back of the old A.
    const testsupport::ScopedSeam<pcbfile::FileMove> failing(
        pcbfile::FileMover(), [](const fs::path& from, const fs::path& to) {
            const bool intoPlace =
                from.filename() == "B.tdl" && from.parent_path().filename().string().rfind(".import", 0) == 0;
            const bool putBack = from.filename() == "A.tdl" && to.parent_path().filename() == "Board" &&
                                 from.parent_path().filename().string().rfind(".replaced", 0) == 0;
            return !intoPlace && !putBack && std::rename(from.c_str(), to.c_str()) == 0;
        });
    prompts.answers = {Answer::Yes};  // use the existing folder
    // The new A is moved in and the new B fails, so the new A goes back out. The old A cannot
    // return and stays in the ".replaced" folder, whose path ends the last prompt.
    EXPECT_FALSE(Import(zipPath));
    ASSERT_FALSE(Texts().empty());
    const std::string shown = Texts().back();
    const std::string::size_type at = shown.find("are kept in ");
    ASSERT_NE(at, std::string::npos) << shown;
    const fs::path kept = shown.substr(at + std::string("are kept in ").size());
    // The folder that keeps the old files lies inside the PCB's own folder.
    EXPECT_EQ(kept.parent_path(), board);
    EXPECT_EQ(ReadText(kept / "A.tdl"), "old A");
    EXPECT_EQ(ReadText(board / "B.tdl"), "old B");
    EXPECT_FALSE(fs::exists(board / "A.tdl")) << "the new A went back out";
    EXPECT_EQ(uuts.FindUutId("Board"), -1);
}

TEST_F(PcbArchiveTest, HostileArchivesAreRefusedBeforeAnyWrite) {
    // Three bad paths, then a link, a folder entry, and a device, pipe and socket. The type comes
    // from the mode bits that RawZip stores. The link's contents would be its target.
    const std::pair<const char*, mode_t> entries[] = {
        {"../x.tdl", S_IFREG | 0644}, {"/abs.tdl", S_IFREG | 0644}, {"a\\b.tdl", S_IFREG | 0644},
        {"link.tdl", S_IFLNK | 0777}, {"sub/", S_IFDIR | 0755},     {"dir.tdl", S_IFDIR | 0755},
        {"dev.tdl", S_IFCHR | 0644},  {"pipe.tdl", S_IFIFO | 0644}, {"sock.tdl", S_IFSOCK | 0644},
    };
    for (const auto& [name, mode] : entries) {
        const fs::path zipPath = folder.Path() / "hostile.zip";
        RawZip(zipPath).Add("Evil.tts", kDescription).Add(name, "/etc/passwd", mode).Close();
        prompts.prompts.clear();
        EXPECT_FALSE(Import(zipPath)) << name;
        ASSERT_EQ(Texts().size(), 1u) << name;
        EXPECT_EQ(Texts()[0].rfind("The PCB cannot be imported:\n", 0), 0u) << Texts()[0];
        EXPECT_FALSE(fs::exists(root / "Evil")) << name;
        // A climbing entry must not have landed anywhere outside either.
        EXPECT_FALSE(fs::exists(folder.Path() / "x.tdl")) << name;
        EXPECT_EQ(uuts.FindUutId("Evil"), -1) << name;
    }
}

TEST_F(PcbArchiveTest, EntriesWithPermissionBitsAndNoFileTypeAreFiles) {
    const fs::path zipPath = folder.Path() / "in.zip";
    // Modes with no file-type bits set (0644 and 0755) are taken as regular files.
    RawZip(zipPath).Add("Board.tts", kDescription, 0644).Add("A.tdl", "// A\n", 0755).Close();
    ASSERT_TRUE(Import(zipPath)) << (Texts().empty() ? "" : Texts()[0]);
    EXPECT_EQ(ReadText(root / "Board" / "A.tdl"), "// A\n");
    EXPECT_GT(uuts.FindUutId("Board"), 0);
}

TEST_F(PcbArchiveTest, RealSizesPastTheLimitsAreRefusedAndLeaveNothing) {
    // Ten entries that state 100 bytes and inflate to 60 KiB each, against
    // limits of 64 KiB an entry and 512 KiB in all (the shipped limits in
    // miniature); then one entry past the limit of an entry.
    const pcbfile::ArchiveLimits limits{pcbfile::kMaxEntries, 64 << 10, 512 << 10};
    const std::string zeros(60 << 10, '\0');
    const fs::path tooMuch = folder.Path() / "much.zip";
    RawZip many(tooMuch);
    many.Add("Board.tts", kDescription);
    for (int i = 0; i < 10; ++i) many.Add("S" + std::to_string(i) + ".tdl", zeros);
    many.Close();
    // With every stated size at 100, only the bytes actually inflated can trip the limits.
    StateSizes(tooMuch, 100);
    const fs::path tooLarge = folder.Path() / "large.zip";
    RawZip(tooLarge).Add("Board.tts", kDescription).Add("Big.tdl", zeros + zeros).Close();
    StateSizes(tooLarge, 100);

    const std::pair<fs::path, std::string> cases[] = {
        {tooMuch, "its files are too large"},
        {tooLarge, "the entry 'Big.tdl' is too large"},
    };
    for (const auto& [zipPath, reason] : cases) {
        prompts.prompts.clear();
        EXPECT_FALSE(Import(zipPath, limits)) << reason;
        EXPECT_EQ(Texts(), std::vector<std::string>{"The PCB cannot be imported:\n" + reason});
        EXPECT_FALSE(fs::exists(root / "Board")) << reason;
        EXPECT_EQ(uuts.FindUutId("Board"), -1) << reason;
    }

    // Into a folder that was there: its files stay as they were.
    fs::create_directories(root / "Board");
    WriteText(root / "Board" / "S0.tdl", "keep");
    prompts.prompts.clear();
    prompts.answers = {Answer::Yes};
    EXPECT_FALSE(Import(tooMuch, limits));
    EXPECT_EQ(FolderNames(root / "Board"), std::vector<std::string>{"S0.tdl"});
    EXPECT_EQ(ReadText(root / "Board" / "S0.tdl"), "keep");
}

TEST_F(PcbArchiveTest, ASelfTestSuiteNameIsRefusedBeforeAnyWrite) {
    // The suite name comes from the .tts file name, and each of these is refused before any folder
    // or row is made.
    for (const char* name :
         {"Test Head T1", "Test Head T2", "Test Head T3", "Jigbox Type 1", "Jigbox Type 2", "Jigbox Type 3"}) {
        const fs::path zipPath = folder.Path() / "self.zip";
        RawZip(zipPath).Add(std::string(name) + ".tts", kDescription).Add("A.tdl", "x").Close();
        prompts.prompts.clear();
        EXPECT_FALSE(Import(zipPath)) << name;
        EXPECT_EQ(Texts(), std::vector<std::string>{"The PCB cannot be imported:\nthe name '" + std::string(name) +
                                                    "' is reserved for a self-test suite"});
        EXPECT_FALSE(fs::exists(root / name)) << name;
    }
    // After all six refusals, no table holds a row.
    EXPECT_EQ(db.Int("SELECT count(*) FROM uut"), 0);
    EXPECT_EQ(db.Int("SELECT count(*) FROM testsuite"), 0);
    EXPECT_EQ(db.Int("SELECT count(*) FROM script"), 0);
}

TEST_F(PcbArchiveTest, ALinkInTheFolderIsReplacedNotFollowed) {
    const fs::path outside = folder.Path() / "outside.txt";
    WriteText(outside, "keep");
    fs::create_directories(root / "Board");
    // A.tdl is a link to a file outside the PCBs' root. The import must write the new file in its
    // place, not through it.
    fs::create_symlink(outside, root / "Board" / "A.tdl");
    const fs::path zipPath = folder.Path() / "in.zip";
    RawZip(zipPath).Add("Board.tts", kDescription).Add("A.tdl", "new").Close();
    prompts.answers = {Answer::Yes};  // use the existing folder
    ASSERT_TRUE(Import(zipPath));
    EXPECT_EQ(ReadText(outside), "keep");
    EXPECT_FALSE(fs::is_symlink(root / "Board" / "A.tdl"));
    EXPECT_EQ(ReadText(root / "Board" / "A.tdl"), "new");
}

// A target that cannot be replaced (here a folder named like the last
// script) refuses the import after the other files were moved: those moves
// are undone, so the folder holds what it held before.
TEST_F(PcbArchiveTest, ARefusedImportIntoAnExistingFolderReplacesNothing) {
    const fs::path board = root / "Board";
    // A folder named like a script cannot be replaced by a file, so the import fails at Z.tdl.
    fs::create_directories(board / "Z.tdl");
    WriteText(board / "Z.tdl" / "inside.txt", "inside");
    const fs::path zipPath = folder.Path() / "in.zip";
    RawZip zip(zipPath);
    zip.Add("Board.tts", kDescription).Add("Z.tdl", "new Z");
    std::vector<std::string> before{"Z.tdl"};
    // Old files A to H are replaced, in the same import, before the move that fails.
    for (char script = 'A'; script <= 'H'; ++script) {
        const std::string name = std::string(1, script) + ".tdl";
        WriteText(board / name, "old");
        zip.Add(name, "new");
        before.push_back(name);
    }
    zip.Close();
    std::sort(before.begin(), before.end());
    prompts.answers = {Answer::Yes};  // use the existing folder
    EXPECT_FALSE(Import(zipPath));
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().back().rfind("The PCB cannot be imported:\n", 0), 0u) << Texts().back();
    // Exactly the old names remain: no new file and no staging folder is left behind.
    EXPECT_EQ(FolderNames(board), before);
    for (const std::string& name : before) {
        if (name != "Z.tdl") {
            EXPECT_EQ(ReadText(board / name), "old") << name;
        }
    }
    EXPECT_EQ(ReadText(board / "Z.tdl" / "inside.txt"), "inside");
    EXPECT_EQ(uuts.FindUutId("Board"), -1);

    // Without the folder in the way the same archive goes in whole.
    fs::remove_all(board / "Z.tdl");
    prompts.answers = {Answer::Yes};
    ASSERT_TRUE(Import(zipPath));
    EXPECT_EQ(ReadText(board / "A.tdl"), "new");
    EXPECT_EQ(ReadText(board / "Z.tdl"), "new Z");
    EXPECT_TRUE(fs::exists(board / "Board.tts"));
}

// A description that is refused is refused before any question or file:
// the folder it names, which is there already, keeps its files, even with
// Yes ready for "use this directory".
TEST_F(PcbArchiveTest, BadDescriptionsStopWithTheInvalidFileMessage) {
    const std::string invalid = "The .tts file for the PCB to be imported is invalid";
    // A name is refused for what it breaks, and named.
    const auto refusedName = [](const char* name) {
        return AppStrings().Format(
            AppText::kImportRefused,
            NamedRefusal(NamedThing::kScript, QString::fromUtf8(name), NameFault::kCharacter).toStdString().c_str());
    };
    // The two name cases are refused with the import text that names the bad character. The others
    // give the invalid-file text.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"B1", "[Other]\nx=1\n", invalid},                                                        // no TestSuite
        {"B3", "[TestSuite]\nScriptCount=1\n[Script0]\nName=../../x\n", refusedName("../../x")},  // a script name
        {"B4", "[TestSuite]\n[ReqQtx]\nQtxs=8;x\n", invalid},                                     // not a decimal code
        {"B5", "[TestSuite]\n[Postamble0]\nName=a/b\n", refusedName("a/b")},                      // a postamble name
    };
    for (const auto& [base, text, shown] : cases) {
        // Every round keeps an old A.tdl that must survive even though Yes is queued.
        fs::create_directories(root / base);
        WriteText(root / base / "A.tdl", "old");
        const fs::path zipPath = folder.Path() / "in.zip";
        RawZip(zipPath).Add(base + ".tts", text).Add("A.tdl", "new").Close();
        prompts.prompts.clear();
        prompts.answers = {Answer::Yes};
        EXPECT_FALSE(Import(zipPath)) << text;
        EXPECT_EQ(Texts(), std::vector<std::string>{shown}) << text;
        EXPECT_EQ(db.Int("SELECT count(*) FROM uut"), 0) << text;
        EXPECT_EQ(FolderNames(root / base), std::vector<std::string>{"A.tdl"}) << text;
        EXPECT_EQ(ReadText(root / base / "A.tdl"), "old") << text;
    }
    prompts.prompts.clear();
    // An archive with no .tts entry gives its own message.
    RawZip(folder.Path() / "none.zip").Add("A.tdl", "x").Close();
    EXPECT_FALSE(Import(folder.Path() / "none.zip"));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Incomplete ZIP file (.tts file mssing)"});
}

TEST_F(PcbArchiveTest, AFailedExportIsShownAndLeavesNoFile) {
    const int id = AddPcb("Board");
    // The parent folder does not exist, so writing fails, the failure is shown, and no file is
    // made.
    const fs::path target = folder.Path() / "missing" / "Board.zip";
    EXPECT_FALSE(TPcbExport(db.Db(), root.string()).Run(id, [&](const std::string&) { return target.string(); }));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].rfind("The PCB export file could not be written:\n", 0), 0u) << Texts()[0];
    EXPECT_FALSE(fs::exists(target));

    // An existing file: No asks again, Yes replaces it once the new one is complete.
    const fs::path existing = folder.Path() / "Board.zip";
    WriteText(existing, "old");
    prompts.prompts.clear();
    // No to replacing the file asks for a path again, and Yes replaces it. The path callback is
    // therefore called twice, each time with "<PCB>.zip" suggested.
    prompts.answers = {Answer::No, Answer::Yes};
    int asked = 0;
    EXPECT_TRUE(TPcbExport(db.Db(), root.string()).Run(id, [&](const std::string& suggested) {
        EXPECT_EQ(suggested, "Board.zip");
        ++asked;
        return existing.string();
    }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Texts().back(), "PCB and scripts sucessfully exported");
    // A PCB with no scripts exports only its description.
    EXPECT_EQ(EntryNames(existing), std::vector<std::string>{"Board.tts"});
}

}  // namespace
