// The script editor and files outside the PCB's folder: a log line naming a
// link, and Save as / Open with a name that leaves the folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "QStringPrinter.h"
#include "RecordingPromptService.h"
#include "editor/ScriptEditorFrame.h"

namespace fs = std::filesystem;

namespace {

class EditorFolderEdgeTest : public ::testing::Test {
protected:
    EditorFolderEdgeTest() {
        char pattern[] = "/tmp/editor-edge-XXXXXX";
        base = ::mkdtemp(pattern);
        pcb = base / "Board";
        other = base / "Other";
        fs::create_directories(pcb);
        fs::create_directories(other);
        frame.show();
        QCoreApplication::processEvents();
        frame.SetFileChooser([this](TfrScriptEditor::FileDialog, const QString&, const QString&) { return chosen; });
        frame.SetScriptDir(Q(pcb));
    }
    ~EditorFolderEdgeTest() override { fs::remove_all(base); }

    static QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }
    static void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    RecordingPromptService prompts;
    fs::path base, pcb, other;
    TfrScriptEditor frame{nullptr, true};
    QString chosen;
};

// Control: a file of the folder named by a log line opens.
TEST_F(EditorFolderEdgeTest, ControlAFileOfTheFolderOpens) {
    Write(pcb / "A.tdl", "LOG 1;\r\n");
    frame.ShowScriptLine(1, QStringLiteral("A.tdl"));
    EXPECT_EQ(frame.FileName(), Q(pcb / "A.tdl"));
    EXPECT_TRUE(prompts.prompts.empty());
}

// Control: an absolute path into another PCB's folder is refused.
TEST_F(EditorFolderEdgeTest, ControlAnotherPcbsFileIsRefused) {
    Write(other / "S.tdl", "LOG 2;\r\n");
    frame.ShowScriptLine(1, Q(other / "S.tdl"));
    EXPECT_TRUE(frame.FileName().isEmpty());
    EXPECT_EQ(prompts.prompts.size(), 1u);
}

// Attack: a name in the folder that is a link to another PCB's script.
TEST_F(EditorFolderEdgeTest, ALinkInTheFolderToAnotherPcbsScriptIsNotOpened) {
    Write(other / "S.tdl", "LOG \"other pcb\";\r\n");
    fs::create_symlink(other / "S.tdl", pcb / "L.tdl");
    frame.ShowScriptLine(1, QStringLiteral("L.tdl"));
    EXPECT_TRUE(frame.FileName().isEmpty())
        << "opened " << frame.FileName().toStdString() << ", which shows the other PCB's script";
}

// Control: a link to another file of the same folder opens.
TEST_F(EditorFolderEdgeTest, ALinkToAFileOfTheSameFolderOpens) {
    Write(pcb / "A.tdl", "LOG 1;\r\n");
    fs::create_symlink(pcb / "A.tdl", pcb / "L.tdl");
    frame.ShowScriptLine(1, QStringLiteral("L.tdl"));
    EXPECT_EQ(frame.FileName(), Q(pcb / "L.tdl"));
    EXPECT_TRUE(prompts.prompts.empty());
}

// Attack: Save as with a name typed into the dialog that leads into another
// PCB's folder. Control: Save as inside the folder.
TEST_F(EditorFolderEdgeTest, SaveAsInsideTheFolderWrites) {
    frame.OnCommandLine(true, QStringLiteral("LOG 1"));
    chosen = Q(pcb / "New.tdl");
    EXPECT_TRUE(frame.SaveScript(true));
    EXPECT_TRUE(fs::exists(pcb / "New.tdl"));
}

TEST_F(EditorFolderEdgeTest, SaveAsIntoAnotherPcbsFolderIsRefused) {
    Write(other / "S.tdl", "LOG \"keep\";\r\n");
    frame.OnCommandLine(true, QStringLiteral("LOG 1"));
    chosen = Q(pcb) + QStringLiteral("/../Other/S.tdl");
    EXPECT_FALSE(frame.SaveScript(true));
    EXPECT_EQ(Read(other / "S.tdl"), "LOG \"keep\";\r\n") << "another PCB's script was overwritten";
    EXPECT_EQ(prompts.prompts.size(), 1u);
}

TEST_F(EditorFolderEdgeTest, SaveAsThroughALinkOutOfTheFolderIsRefused) {
    fs::create_symlink(other / "New.tdl", pcb / "L.tdl");
    frame.OnCommandLine(true, QStringLiteral("LOG 1"));
    chosen = Q(pcb / "L.tdl");
    EXPECT_FALSE(frame.SaveScript(true));
    EXPECT_FALSE(fs::exists(other / "New.tdl")) << "written into another PCB's folder through a dangling link";
    EXPECT_EQ(prompts.prompts.size(), 1u);
}

// Open with a name from the dialog: another PCB's script is refused.
// Control: a script of the folder opens.
TEST_F(EditorFolderEdgeTest, OpenInsideTheFolderLoads) {
    Write(pcb / "A.tdl", "LOG 1;\r\n");
    chosen = Q(pcb / "A.tdl");
    frame.acOpen->trigger();
    EXPECT_EQ(frame.FileName(), Q(pcb / "A.tdl"));
    EXPECT_TRUE(prompts.prompts.empty());
}

TEST_F(EditorFolderEdgeTest, OpenOfAnotherPcbsScriptIsRefused) {
    Write(other / "S.tdl", "LOG 2;\r\n");
    chosen = Q(pcb) + QStringLiteral("/../Other/S.tdl");
    frame.acOpen->trigger();
    EXPECT_TRUE(frame.FileName().isEmpty()) << "opened " << frame.FileName().toStdString();
    EXPECT_EQ(prompts.prompts.size(), 1u);
}

}  // namespace
