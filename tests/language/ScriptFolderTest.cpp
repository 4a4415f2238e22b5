// A test's scripts go to a folder of its own under the temporary folder,
// removed whole at the test's end, whether the test is a table's row or not.
#include "ScriptFixture.h"

namespace calvex::test {
namespace {

class ScriptFolder : public testsupport::LeavesNoFolder<ScriptFixture>,
                     public ::testing::WithParamInterface<const char*> {
protected:
    void RunInTheFolder() {
        EXPECT_EQ(std::filesystem::temp_directory_path(), folder.parent_path());
        EXPECT_EQ(0, Run("LOG \"in the folder\";"));
        EXPECT_TRUE(std::filesystem::exists(folder / "script.tdl"));
    }
};

// Control: a plain test's name holds no '/'.
TEST_F(ScriptFolder, OfAPlainTestIsRemovedWhole) { RunInTheFolder(); }

TEST_P(ScriptFolder, OfATableRowIsRemovedWhole) { RunInTheFolder(); }

INSTANTIATE_TEST_SUITE_P(Rows, ScriptFolder, ::testing::Values("First", "Second"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace calvex::test
