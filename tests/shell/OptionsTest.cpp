/*
 * Tests how TOptions finds its data folder and reads and writes settings, with the settings roots
 * moved into a fresh temporary folder for each test. Machine-wide values come from the ini file
 * under etc and user values from the one under home, and a user value wins. XDG_DATA_HOME is
 * pointed inside the same folder, so the default data folder is created there too. Write creates
 * the ini file that a test needs before the TOptions under test is built.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PromptAnswerer.h"
#include "ScopedEnvironment.h"
#include "TestDatabase.h"
#include "base/Options.h"
#include "platform/Settings.h"

namespace fs = std::filesystem;

namespace {

// The same key is used when building TOptions and when reading through Settings directly, so both
// see one section.
const std::string kKey = "Software\\Marnox\\Ordwin\\Settings\\";

class OptionsTest : public ::testing::Test {
protected:
    // The singleton's roots are set before any TOptions exists, so every read and write in a test
    // stays under that test's folder.
    OptionsTest() { platform::Settings::Instance().SetRoots((root_ / "etc").string(), (root_ / "home").string()); }
    void Write(const std::string& scope, const std::string& text) {
        fs::create_directories(root_ / scope / "Marnox");
        std::ofstream(root_ / scope / "Marnox" / "Ordwin.ini") << text;
    }
    TestFolder folder_;
    // This initializer depends on folder_ being declared earlier, so that its path already exists.
    const fs::path root_ = folder_.Path();
    ScopedEnvironment dataHome_{"XDG_DATA_HOME", (root_ / "share").string()};
};

}  // namespace

TEST_F(OptionsTest, MachineWideDataDirIsUsedAndNothingIsWritten) {
    Write("etc", "[Settings]\nDataDir=/srv/probe\n");
    TOptions options(kKey, "Ordwin");
    EXPECT_EQ(options.DataDir(), "/srv/probe");
    // Reading a machine-wide DataDir must not create a user file.
    EXPECT_FALSE(fs::exists(root_ / "home" / "Marnox" / "Ordwin.ini"));
}

TEST_F(OptionsTest, UserDataDirWinsOverMachineWide) {
    Write("etc", "[Settings]\nDataDir=/srv/probe\n");
    Write("home", "[Settings]\nDataDir=/home/me/bench\n");
    EXPECT_EQ(TOptions(kKey, "Ordwin").DataDir(), "/home/me/bench");
}

TEST_F(OptionsTest, MissingDataDirDefaultsOnceAndEveryLaterReaderSeesIt) {
    TOptions first(kKey, "Ordwin");
    const std::string expected = (root_ / "share" / "Marnox" / "Ordwin").string();
    // With no DataDir anywhere, the default is the data home followed by vendor and program
    // folders. That default is stored in user scope, so later readers get the same path.
    EXPECT_EQ(first.DataDir(), expected);
    // A second start (or another screen) resolves to the same folder, not to "".
    TOptions second(kKey, "Ordwin");
    EXPECT_EQ(second.DataDir(), expected);
    std::string stored;
    EXPECT_TRUE(platform::Settings::Instance().Read(platform::SettingsScope::User, kKey, "DataDir", stored));
    EXPECT_EQ(stored, expected);
}

TEST_F(OptionsTest, ReadLooksMachineWideWriteGoesToTheUser) {
    TOptions options(kKey, "Ordwin");
    options.WriteRegistryString("ActiveUut", "7");
    std::string value = "stale";
    // The write goes to user scope, but this read looks only at machine-wide values, so it finds
    // nothing and clears the output. An empty machine-wide value still counts as found.
    EXPECT_FALSE(options.ReadRegistryString("ActiveUut", value));
    EXPECT_EQ(value, "");
    Write("etc", "[Settings]\nEmpty=\n");
    EXPECT_TRUE(options.ReadRegistryString("Empty", value));
    EXPECT_EQ(value, "");
}

// A user file that cannot be read refuses the write (its values are kept);
// the person is told once which file it is, not at every write.
TEST_F(OptionsTest, ARefusedWriteIsToldOnceNamingTheFile) {
    const fs::path file = root_ / "home" / "Marnox" / "Ordwin.ini";
    fs::create_directories(file);  // a folder where the file belongs: no read succeeds
    PromptAnswerer boxes;
    // One Ok answer is prepared, and exactly one box is expected across the two refused writes.
    boxes.Answer({{QMessageBox::Ok}});
    TOptions options(kKey, "Ordwin");
    options.WriteRegistryString("ActiveUut", "7");
    options.WriteRegistryString("ActiveUut", "8");
    ASSERT_EQ(boxes.Texts().size(), 1u);
    // The message must contain the full path of the file that could not be read.
    EXPECT_TRUE(boxes.Texts()[0].contains(QString::fromStdString(file.string()))) << boxes.Texts()[0].toStdString();
    EXPECT_TRUE(boxes.Texts()[0].contains(QStringLiteral("Nothing you change is saved")))
        << boxes.Texts()[0].toStdString();
}
