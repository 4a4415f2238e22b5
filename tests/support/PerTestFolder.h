// A temporary folder of the running test's own, named after the process
// and the test. A table test's name holds a '/' ("Test/Row"): taken as it
// is, it would nest the folder in one named after the test, and removing
// the folder would leave that one behind in the temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

inline std::string PerTestFolderStem(const std::string& prefix) { return prefix + std::to_string(::getpid()) + "_"; }

inline std::filesystem::path PerTestFolder(const std::string& prefix) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return std::filesystem::temp_directory_path() / (PerTestFolderStem(prefix) + name);
}

// What the running test has in the temporary folder under `prefix`: the
// entries named after it (a table test's after the test, not its row).
inline std::vector<std::string> PerTestFoldersPresent(const std::string& prefix) {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string stem = PerTestFolderStem(prefix) + name.substr(0, name.find('/'));
    std::vector<std::string> present;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        const std::string entryName = entry.path().filename().string();
        if (entryName == stem || entryName.rfind(stem + "_", 0) == 0) present.push_back(entryName);
    }
    return present;
}

// `Fixture`, whose folder is the per-test one of its kFolderPrefix, checked
// at the test's end for what it left in the temporary folder.
template <class Fixture>
class LeavesNoFolder : public Fixture {
protected:
    void TearDown() override {
        Fixture::TearDown();
        const std::vector<std::string> left = PerTestFoldersPresent(Fixture::kFolderPrefix);
        EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
    }
};

}  // namespace testsupport
