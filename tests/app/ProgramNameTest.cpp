/*
 * Checks that a program's name is its path's last component without the final extension, for both
 * slash and backslash paths, and that the settings key is built around that name.
 */
#include <gtest/gtest.h>

#include "shell/ProgramName.h"

namespace {

TEST(ProgramNameTest, NameIsTheFileNameWithoutExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/ordwin", "ordwin"},
        {"/opt/tools/Probe.exe", "Probe"},
        {"C:\\Program Files\\Marnox\\Probe.exe", "Probe"},
        {"./my.tool.bin", "my.tool"},
        {"Ordwin", "Ordwin"},
        {"/opt/.hidden", ".hidden"},
    };
    // A leading dot is not an extension: ".hidden" stays whole, while "my.tool.bin" loses only
    // ".bin".
    for (const auto& [path, name] : cases) EXPECT_EQ(ProgramNameFromPath(path), name) << path;
}

TEST(ProgramNameTest, SettingsKeyFollowsTheName) {
    EXPECT_EQ(SettingsKeyOf("Probe"), "Software\\Marnox\\Probe\\Settings\\");
    EXPECT_EQ(SettingsKeyOf(ProgramNameFromPath("/usr/bin/ordwin")), "Software\\Marnox\\ordwin\\Settings\\");
}

}  // namespace
