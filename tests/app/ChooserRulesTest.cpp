// Rules of the PCB manager without widgets: when a PCB can be activated,
// script directories and their move, and the file-name filter.
#include <gtest/gtest.h>

#include <fstream>

#include "RecordingPromptService.h"
#include "TestDatabase.h"
#include "base/AppStrings.h"
#include "pcbs/activation/ActivationRule.h"
#include "pcbs/activation/ScriptDirectory.h"

namespace {

// Checks two sets of rules: whether a PCB can be activated, and how TScriptDirectory stores and
// moves script directories. Present turns a list of board types into a ControllerConfiguration
// with one entry per type and count set to that number. It then appends one default entry past
// count, so the rule must read only the first count entries. Script directory tests run inside a
// temporary PCBs root and queue prompt answers in RecordingPromptService, which are taken in order
// and recorded with their text.
ControllerConfiguration Present(std::initializer_list<int> types) {
    ControllerConfiguration c;
    for (int type : types) {
        TesterConfigEntry e{};
        e.boardType = type;
        c.entries.push_back(e);
    }
    c.count = static_cast<int32_t>(c.entries.size());
    c.entries.push_back(TesterConfigEntry{});
    return c;
}

// Activation needs at least one required type, and every required type must be among the present
// ones. Order and extra present types do not matter: {8, 10} against {10, 9, 8} passes, while {8,
// 10} against {8} fails.
TEST(ActivationRule, EveryRequiredHeadPresentAndAtLeastOneRequired) {
    struct Case {
        std::vector<int> required;
        std::initializer_list<int> present;
        bool activatable;
    };
    const Case cases[] = {
        {{}, {8, 9, 10}, false},  // nothing required: never
        {{8}, {}, false},         {{8}, {8}, true},      {{8}, {9}, false},
        {{8, 10}, {8, 10}, true}, {{8, 10}, {8}, false}, {{8, 10}, {10, 9, 8}, true},
        {{9}, {0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanActivate(c.required, Present(c.present)), c.activatable)
            << c.required.size() << " required, " << c.present.size() << " present";
}

// Present({8}) yields entries [8, default]; with count 0, the 8 is past the counted range and must
// not count as present.
TEST(ActivationRule, OnlyCountedEntriesArePresent) {
    ControllerConfiguration c = Present({8});
    c.count = 0;
    EXPECT_FALSE(CanActivate({8}, c));
}

class ScriptDirectoryTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so folder must come before root and directories,
    // which read its path. Each test starts with PCBs/old/a.tdl on disk.
    ScriptDirectoryTest() : root(QString::fromStdString((folder.Path() / "PCBs").string())), directories(root) {
        std::filesystem::create_directories(folder.Path() / "PCBs" / "old");
        std::ofstream(folder.Path() / "PCBs" / "old" / "a.tdl") << "x";
    }
    bool Exists(const char* relative) const { return std::filesystem::exists(folder.Path() / "PCBs" / relative); }
    QString Text(AppText id) const { return QString::fromUtf8(AppStrings().Text(id)); }

    TestFolder folder;
    QString root;
    TScriptDirectory directories;
    RecordingPromptService prompts;
};

// A path inside the root is stored as its bare name. A path outside the root passes through
// unchanged in both directions.
TEST_F(ScriptDirectoryTest, StoredFormIsTheBareNameInsideTheRoot) {
    EXPECT_EQ(directories.FullPath("Board"), root + "/Board");
    EXPECT_EQ(directories.StoredForm(root + "/Board"), "Board");
    EXPECT_EQ(directories.StoredForm("/elsewhere/Board"), "/elsewhere/Board");
    EXPECT_EQ(directories.FullPath("/elsewhere/Board"), "/elsewhere/Board");
}

// Answering Yes renames old to new and keeps its file, after exactly one prompt.
TEST_F(ScriptDirectoryTest, YesRenamesTheOriginalDirectory) {
    prompts.answers = {PromptService::Answer::Yes};
    const auto moved = directories.MoveScriptDirectory("old", "new");
    EXPECT_TRUE(moved.ok);
    EXPECT_EQ(moved.stored, "new");
    EXPECT_TRUE(Exists("new/a.tdl"));
    EXPECT_FALSE(Exists("old"));
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, Text(AppText::kRenameOriginalDirectory));
}

// Answering No leaves old and its file in place and creates an empty new.
TEST_F(ScriptDirectoryTest, NoCreatesANewEmptyDirectory) {
    prompts.answers = {PromptService::Answer::No};
    const auto moved = directories.MoveScriptDirectory("old", "new");
    EXPECT_TRUE(moved.ok);
    EXPECT_EQ(moved.stored, "new");
    EXPECT_TRUE(Exists("new"));
    EXPECT_FALSE(Exists("new/a.tdl"));
    EXPECT_TRUE(Exists("old/a.tdl"));
}

// Renaming a missing source fails with the move text and creates nothing.
TEST_F(ScriptDirectoryTest, AMoveThatFailsIsRefusedWithItsText) {
    prompts.answers = {PromptService::Answer::Yes};
    const auto moved = directories.MoveScriptDirectory("missing", "new");
    EXPECT_FALSE(moved.ok);
    EXPECT_EQ(moved.error, Text(AppText::kCannotMoveDirectory));
    EXPECT_FALSE(Exists("new"));
}

// A plain file named file sits where a directory is needed, so creating file/sub fails and the
// error quotes the full path.
TEST_F(ScriptDirectoryTest, ACreationThatFailsIsRefusedWithThePath) {
    std::ofstream(folder.Path() / "PCBs" / "file") << "x";
    const QString blocked = root + "/file/sub";
    prompts.answers = {PromptService::Answer::No};
    const auto moved = directories.MoveScriptDirectory("old", blocked);
    EXPECT_FALSE(moved.ok);
    EXPECT_EQ(moved.error, "Cannot create '" + blocked + "'.\nPlease select another directory");
}

// With no old value and an existing target, nothing is asked.
TEST_F(ScriptDirectoryTest, AnExistingDirectoryIsTakenAsItIs) {
    const auto moved = directories.MoveScriptDirectory("", "old");
    EXPECT_TRUE(moved.ok);
    EXPECT_EQ(moved.stored, "old");
    EXPECT_TRUE(prompts.prompts.empty());
}

// Clearing the value asks each time; No keeps "old", Yes stores "". Neither answer touches the old
// directory's contents.
TEST_F(ScriptDirectoryTest, EmptyingAskesAndNoKeepsTheOldValue) {
    prompts.answers = {PromptService::Answer::No, PromptService::Answer::Yes};
    EXPECT_EQ(directories.MoveScriptDirectory("old", "").stored, "old");
    EXPECT_EQ(directories.MoveScriptDirectory("old", "").stored, "");
    EXPECT_EQ(prompts.prompts.size(), 2u);
    EXPECT_TRUE(Exists("old/a.tdl"));
}

}  // namespace
