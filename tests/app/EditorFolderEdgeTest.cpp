// The script editor and files outside the PCB's folder: a log line naming a
// link, and Save as / Open with a name that leaves the folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "QStringPrinter.h"
#include "RecordingPromptService.h"
#include "base/AppStrings.h"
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

// With no PCB chosen the editor has no folder: Save as, Save of a new
// script, Open and a log line's file are each refused with that reason, no
// dialog is asked and nothing is written or opened where the program runs;
// beside a chosen PCB's folder (the control), where each works.
TEST_F(EditorFolderEdgeTest, WithNoPcbChosenNoScriptIsSavedOrOpenedOutsideAFolder) {
    enum class Way { kSaveAsButton, kSaveKey, kOpenKey, kLogLine };
    const struct Case {
        const char* name;
        Way way;
        const char* file;  // the file the way saves or opens in the chosen folder
    } cases[] = {
        {"Save as", Way::kSaveAsButton, "nopcb.tdl"},
        {"Save of a new script", Way::kSaveKey, "nopcb.tdl"},
        {"Open", Way::kOpenKey, "A.tdl"},
        {"a log line", Way::kLogLine, "A.tdl"},
    };
    // Where the program runs: nothing of a script may land or be read there.
    const fs::path cwd = fs::current_path();
    const auto filesInCwd = [&cwd] {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(cwd)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    };
    const std::vector<fs::path> cwdBefore = filesInCwd();
    Write(pcb / "A.tdl", "LOG 1;\r\n");
    const QString noPcb = QString::fromUtf8(AppStrings().Text(AppText::kNoPcbChosen));
    for (const bool pcbChosen : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pcbChosen ? ", a PCB chosen" : ", no PCB chosen"));
            fs::remove(pcb / "nopcb.tdl");
            prompts.prompts.clear();
            prompts.answers.clear();
            // The editor as the program starts it: no folder given until a PCB is chosen.
            TfrScriptEditor editor{nullptr, true};
            editor.show();
            editor.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
            int dialogs = 0;
            editor.SetFileChooser([&dialogs, &c](TfrScriptEditor::FileDialog, const QString&, const QString&) {
                ++dialogs;
                return QString::fromLatin1(c.way == Way::kOpenKey ? "A.tdl" : "nopcb");
            });
            if (pcbChosen) editor.SetScriptDir(Q(pcb));
            editor.OnCommandLine(true, QStringLiteral("LOG 2;"));
            editor.ScriptGrid->setFocus();
            switch (c.way) {
            case Way::kSaveAsButton: {
                QWidget* button = nullptr;
                for (QToolBar* bar : editor.findChildren<QToolBar*>())
                    if (QWidget* w = bar->widgetForAction(editor.acSaveAs)) button = w;
                ASSERT_NE(button, nullptr);
                QTest::mouseClick(button, Qt::LeftButton);
                break;
            }
            case Way::kSaveKey: QTest::keyClick(editor.ScriptGrid, Qt::Key_S, Qt::ControlModifier); break;
            case Way::kOpenKey:
                prompts.answers = {PromptService::Answer::Yes};  // the unsaved line discarded
                QTest::keyClick(editor.ScriptGrid, Qt::Key_O, Qt::ControlModifier);
                break;
            case Way::kLogLine: editor.ShowScriptLine(1, QStringLiteral("A.tdl")); break;
            }
            // A key clicked with Ctrl leaves the application's modifier state
            // at Ctrl; the key is let go, as a person's hand leaves it.
            QTest::keyRelease(editor.ScriptGrid, Qt::Key_Control);
            EXPECT_EQ(filesInCwd(), cwdBefore) << "a file written where the program runs";
            fs::remove(cwd / "nopcb.tdl");
            if (pcbChosen) {
                EXPECT_EQ(editor.FileName(), Q(pcb / c.file));
                EXPECT_TRUE(fs::exists(pcb / c.file));
                continue;
            }
            std::vector<QString> texts;
            for (const auto& prompt : prompts.prompts) texts.push_back(prompt.text);
            EXPECT_EQ(texts, std::vector<QString>{noPcb}) << "the refusal says why";
            EXPECT_EQ(dialogs, 0) << "a file dialog asked with no folder";
            EXPECT_EQ(editor.FileName(), QString()) << "a file outside every PCB's folder used";
            EXPECT_TRUE(editor.Modified()) << "the unsaved line is kept";
        }
    }
}

}  // namespace
