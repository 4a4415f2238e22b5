/*
 * Checks how ScriptDocument loads and saves script files on disk. A table of byte cases drives one
 * parameterized test. Each case's bytes are written to a fresh temporary folder, loaded, and
 * checked as rows and current line. The document is then saved to a second file whose bytes must
 * equal the case's saved text, with each saved row ending in CRLF. Separate tests cover a missing
 * file, a save into a folder that does not exist, replacing an existing file in place, and file
 * names at the 255-byte limit.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "editor/document/ScriptDocument.h"

namespace {

using Texts = std::vector<std::string>;

// 2001 bytes: 2000 x's and a final y. The y is the byte the load must cut.
const std::string kLongLine = std::string(2000, 'x') + "y";

// One table row: the name becomes the test's suffix, rows are the texts expected after loading,
// and saved is the exact bytes expected after saving.
struct ByteCase {
    const char* name;
    std::string bytes;
    Texts rows;
    int currentLine;  // after the load
    std::string saved;
};

const ByteCase kCases[] = {
    {"FinalLineBreak", "A\nB\n", {"A", "B"}, 3, "A\r\nB\r\n"},
    {"NoFinalLineBreak", "A\nB", {"A", "B"}, 2, "A\r\nB\r\n"},
    {"CrLfLines", "A\r\nB\r\n", {"A", "B"}, 3, "A\r\nB\r\n"},
    {"EmptyFile", "", {""}, 1, "\r\n"},
    {"OnlyLineBreak", "\n", {""}, 2, "\r\n"},
    {"EmptyLineInside", "A\n\nB\n", {"A", "", "B"}, 4, "A\r\n\r\nB\r\n"},
    {"LoneCarriageReturnStays", "A\rB\n", {"A\rB"}, 2, "A\rB\r\n"},
    {"LineOver2000BytesIsCut",
     kLongLine + "\nB\n",
     {std::string(2000, 'x'), "B"},
     3,
     std::string(2000, 'x') + "\r\nB\r\n"},
    {"ReindentedOnLoad",
     "FOR I = 1 TO 2\nx\n ENDFOR",
     {"FOR I = 1 TO 2", "    x", "ENDFOR"},
     3,
     "FOR I = 1 TO 2\r\n    x\r\nENDFOR\r\n"},
    {"BytesOutsideAsciiKeptAsTheyAre", "LOG \"\xe4\xb5\"\n", {"LOG \"\xe4\xb5\""}, 2, "LOG \"\xe4\xb5\"\r\n"},
};

class ScriptFileTest : public testing::TestWithParam<ByteCase> {
protected:
    TempFolder folder;
};

TEST_P(ScriptFileTest, LoadsRowsAndSavesCrLfLines) {
    const auto& c = GetParam();
    // The fixture's TempFolder is new for each case, so every case writes into an empty folder.
    const std::string path = folder.File("script.tdl");
    TempFolder::Write(path, c.bytes);

    editor::ScriptDocument document;
    // A good load sets FileName to the full path and ShortName to its last component, and leaves
    // Modified false.
    ASSERT_TRUE(document.LoadScript(path).ok);
    EXPECT_EQ(document.Texts(), c.rows);
    EXPECT_EQ(document.CurrentLine(), c.currentLine);
    EXPECT_EQ(document.FileName(), path);
    EXPECT_EQ(document.ShortName(), "script.tdl");
    EXPECT_FALSE(document.Modified());

    const std::string copy = folder.File("copy.tdl");
    // Saving under a new path makes that path the document's FileName.
    ASSERT_TRUE(document.SaveScript(copy).ok);
    EXPECT_EQ(TempFolder::Read(copy), c.saved);
    EXPECT_EQ(document.FileName(), copy);
}

// The lambda names each instance after the case, for example
// Table/ScriptFileTest.LoadsRowsAndSavesCrLfLines/EmptyFile.
INSTANTIATE_TEST_SUITE_P(Table, ScriptFileTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptFile, MissingFileLeavesOneEmptyRowAndNoName) {
    TempFolder folder;
    editor::ScriptDocument document;
    // Pasting first leaves content and a change in the document, which the failed load must clear.
    document.Paste({"A", "B"});
    const auto result = document.LoadScript(folder.File("absent.tdl"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("absent.tdl"), std::string::npos);
    EXPECT_EQ(document.Texts(), Texts{""});
    EXPECT_EQ(document.FileName(), "");
    // kFailedLoad is the current line after a failed load.
    EXPECT_EQ(document.CurrentLine(), editor::ScriptDocument::kFailedLoad);
    EXPECT_FALSE(document.Modified());
}

TEST(ScriptFile, ScriptThatCannotBeWrittenKeepsItsNameAndChanges) {
    TempFolder folder;
    const std::string path = folder.File("old.tdl");
    TempFolder::Write(path, "A\n");
    editor::ScriptDocument document;
    ASSERT_TRUE(document.LoadScript(path).ok);
    document.Paste({"B"});

    // The parent folder does not exist, so the save fails. Its message names the file, and the
    // document keeps its old name and its unsaved change.
    const auto result = document.SaveScript(folder.File("no-such-folder/new.tdl"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("new.tdl"), std::string::npos);
    EXPECT_EQ(document.FileName(), path);
    EXPECT_TRUE(document.Modified());
    EXPECT_EQ(TempFolder::Read(path), "A\n");
}

TEST(ScriptFile, SaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string path = folder.File("s.tdl");
    TempFolder::Write(path, "A much longer old script\nwith two lines\n");
    ::chmod(path.c_str(), 0640);
    editor::ScriptDocument document;
    document.Paste({"B"});
    ASSERT_TRUE(document.SaveScript(path).ok);

    // The longer old content is gone entirely. "B" plus the new document's trailing empty row give
    // two CRLF lines.
    EXPECT_EQ(TempFolder::Read(path), "B\r\n\r\n");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // One entry in the folder means no temporary file was left beside the script.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    EXPECT_FALSE(document.Modified());
}

// A script whose file name is at the file system's 255-byte limit is saved.
// Control: a file name one byte longer cannot exist.
TEST(ScriptFile, AScriptNamedAtTheFileNameLimitIsSaved) {
    TempFolder folder;
    editor::ScriptDocument document;
    document.Paste({"B"});
    // 251 's' plus ".tdl" makes 255 bytes and saves; 252 makes 256 and fails.
    EXPECT_TRUE(document.SaveScript(folder.File(std::string(251, 's') + ".tdl")).ok);
    EXPECT_FALSE(document.SaveScript(folder.File(std::string(252, 's') + ".tdl")).ok);
    EXPECT_EQ(TempFolder::Read(folder.File(std::string(251, 's') + ".tdl")), "B\r\n\r\n");
    // The failed save left nothing behind in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

}  // namespace
