/*
 * Tests an INI parser and writer, and a settings store that maps backslash-separated key paths
 * onto INI files under a machine root and a user root. The store is one shared instance, so each
 * fixture test first points it at fresh directories named after the process and the test, then
 * deletes them. Reads take a scope and can look at either root, while writes go only to the user
 * root. Secrets are read from a keys file under the machine root. The last tests check that
 * writing keeps a private file's permissions and leaves a file it cannot read untouched.
 */
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/IniFile.h"
#include "platform/Settings.h"

namespace fs = std::filesystem;
using platform::IniFile;
using platform::Settings;
using platform::SettingsScope;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID together with the test name keeps concurrent runs and successive tests
        // from sharing a tree. remove_all clears whatever an earlier run with the same ID left
        // behind.
        root_ = fs::temp_directory_path() / ("settings-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        // This must come before any Settings call in the test, because Instance() returns the same
        // object to every test.
        Settings::Instance().SetRoots((root_ / "machine").string(), (root_ / "user").string());
    }
    void TearDown() override { fs::remove_all(root_); }
    void WriteMachine(const std::string& relative, const std::string& text) {
        fs::create_directories((root_ / "machine" / relative).parent_path());
        // Parent folders are created first, because the ofstream does not create them.
        std::ofstream(root_ / "machine" / relative) << text;
    }
    fs::path root_;
};

// Root reads any file, so where the tests run as root a file its owner may
// not read is shown to an ordinary owner: this thread takes that owner's
// file-system identity (and only this thread) while the object lives.
class AsOrdinaryOwnerOf {
public:
    // Nothing changes unless the effective uid is 0. An ordinary user already meets the file's
    // permission bits as they are.
    explicit AsOrdinaryOwnerOf(const fs::path& tree) {
        if (geteuid() != 0) return;
        // The tree is handed to the owner before the switch, so afterwards the files belong to the
        // identity that the access checks use.
        Own(tree);
        // lchown changes a symbolic link itself and not its target.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) Own(entry.path());
        // Only the file-system IDs change. The effective uid stays 0, which lets the destructor
        // switch back to 0.
        setfsgid(kOwner);
        setfsuid(kOwner);
        switched_ = true;
    }
    ~AsOrdinaryOwnerOf() {
        if (!switched_) return;
        setfsuid(0);
        setfsgid(0);
    }
    AsOrdinaryOwnerOf(const AsOrdinaryOwnerOf&) = delete;
    AsOrdinaryOwnerOf& operator=(const AsOrdinaryOwnerOf&) = delete;

private:
    static constexpr uid_t kOwner = 65534;
    // EXPECT records a failed chown without stopping, so the test still runs and shows the path.
    static void Own(const fs::path& path) { EXPECT_EQ(::lchown(path.c_str(), kOwner, kOwner), 0) << path; }
    bool switched_ = false;
};

}  // namespace

// Sections and keys match case-insensitively, and the first duplicate wins. Lines before any
// section, lines without '=', and lines that begin with ';' are dropped. A ';' after a value stays
// in it, and only the first '=' splits, so "Name=x=y" gives "x=y". For example, "  Name = Board 7
// ; not a comment " is trimmed on both sides of '=' to key "Name" and value "Board 7 ; not a
// comment".
TEST(IniFile, WindowsSemantics) {
    IniFile ini;
    ini.Parse(
        "orphan=ignored\r\n[Main]\r\n  Name = Board 7 ; not a comment \r\n; comment=no\r\nname=second\r\n"
        "Empty=\r\nnoequals\r\n[other]\nName=x=y\n");
    EXPECT_EQ(ini.Read("MAIN", "NAME").value(), "Board 7 ; not a comment");  // first duplicate wins, trimmed
    EXPECT_EQ(ini.Read("main", "empty").value(), "");
    EXPECT_FALSE(ini.Read("main", "comment").has_value());
    EXPECT_FALSE(ini.Read("main", "noequals").has_value());
    EXPECT_FALSE(ini.Read("", "orphan").has_value());
    EXPECT_EQ(ini.Read("Other", "name").value(), "x=y");
    // Sections are listed in file order with their first spelling; the empty section of the orphan
    // line is not among them.
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Main", "other"}));
    // Keys keep their first spelling, and the duplicate "name" is listed once. "noequals" and the
    // comment are absent.
    EXPECT_EQ(ini.Keys("MAIN"), (std::vector<std::string>{"Name", "Empty"}));
}

// Write finds a section and key case-insensitively and replaces the value in place, so "a"/"X"
// turns x=1 into x=10. A new key is appended at the end of its own section, ahead of the next
// header, and a missing section is added. A newline in a value comes back as a space when the text
// is reread.
TEST(IniFile, WriteReplacesAppendsAndKeepsComments) {
    IniFile ini;
    ini.Parse("; header\n[A]\nx=1\n\n[B]\ny=2\n");
    ini.Write("a", "X", "10");
    ini.Write("A", "z", "3");
    ini.Write("C", "w", "line\nbreak");
    IniFile reread;
    reread.Parse(ini.Serialize());
    EXPECT_EQ(reread.Read("A", "x").value(), "10");
    EXPECT_EQ(reread.Read("A", "z").value(), "3");
    EXPECT_EQ(reread.Read("B", "y").value(), "2");
    EXPECT_EQ(reread.Read("C", "w").value(), "line break");
    // rfind at position 0 is a prefix test: the leading comment must still open the text.
    EXPECT_EQ(ini.Serialize().rfind("; header\n", 0), 0u);
    EXPECT_LT(ini.Serialize().find("z=3"), ini.Serialize().find("[B]"));
}

// The path's second and third segments give the folder and the file name under the scope's root.
// The rest, without a trailing backslash, is the section, and it may itself contain backslashes.
TEST_F(SettingsFixture, KeyPathMapsToProgramFileAndSection) {
    EXPECT_EQ(Settings::Instance().FileOf(SettingsScope::User, "Software\\Marnox\\Ordwin\\Settings\\"),
              (root_ / "user" / "Marnox" / "Ordwin.ini").string());
    EXPECT_EQ(Settings::SectionOf("Software\\Marnox\\Ordwin\\Settings\\"), "Settings");
    EXPECT_EQ(Settings::SectionOf("Software\\Marnox\\Ordwin\\Support\\User"), "Support\\User");
    EXPECT_EQ(Settings::Instance().FileOf(SettingsScope::Machine, platform::kKeysPath),
              (root_ / "machine" / "Marnox" / "Keys.ini").string());
    EXPECT_EQ(Settings::SectionOf(platform::kKeysPath), "Keys");
}

TEST_F(SettingsFixture, ReadsMachineScopeWritesUserScope) {
    const std::string key = "Software\\Marnox\\Ordwin\\Settings\\";
    WriteMachine("Marnox/Ordwin.ini", "[Settings]\nDataDir=/srv/probe\nEmpty=\n");
    std::string value = "stale";
    // The key name is matched regardless of case, so "datadir" finds DataDir.
    EXPECT_TRUE(Settings::Instance().Read(SettingsScope::Machine, key, "datadir", value));
    EXPECT_EQ(value, "/srv/probe");
    EXPECT_TRUE(Settings::Instance().Read(SettingsScope::Machine, key, "Empty", value));
    EXPECT_EQ(value, "");
    value = "stale";
    // A failed read leaves the output empty rather than stale.
    EXPECT_FALSE(Settings::Instance().Read(SettingsScope::Machine, key, "ActiveUut", value));
    EXPECT_EQ(value, "");

    // The write lands in the user file only. Machine-scope reads still miss the key, and the
    // machine file is byte-for-byte unchanged.
    EXPECT_TRUE(Settings::Instance().Write(key, "ActiveUut", "12"));
    EXPECT_FALSE(Settings::Instance().Read(SettingsScope::Machine, key, "ActiveUut", value));
    EXPECT_TRUE(Settings::Instance().Read(SettingsScope::User, key, "ActiveUut", value));
    EXPECT_EQ(value, "12");
    EXPECT_EQ(ReadAll(root_ / "machine" / "Marnox" / "Ordwin.ini"), "[Settings]\nDataDir=/srv/probe\nEmpty=\n");
}

TEST_F(SettingsFixture, SecretsComeFromTheMachineKeysFile) {
    // With no keys file, the result is empty. The second call sees the file written after the
    // first, so the file is read again on that call.
    EXPECT_EQ(Settings::Instance().Secret("CipherKeyFiller"), "");
    WriteMachine("Marnox/Keys.ini", "[Keys]\nCipherKeyFiller=abc123\n");
    EXPECT_EQ(Settings::Instance().Secret("CipherKeyFiller"), "abc123");
}

TEST_F(SettingsFixture, WriteToUnwritableRootFailsQuietly) {
    fs::create_directories(root_);
    std::ofstream(root_ / "blocker") << "a file where a folder should be";
    // The user root is a regular file, so the folder for the user file cannot be created. Write
    // must return false without throwing.
    Settings::Instance().SetRoots((root_ / "machine").string(), (root_ / "blocker").string());
    EXPECT_FALSE(Settings::Instance().Write("Software\\Marnox\\Ordwin\\Settings\\", "x", "1"));
}

TEST_F(SettingsFixture, APrivateFileStaysPrivateWhenAValueIsWritten) {
    const std::string key = "Software\\Marnox\\ordwin\\Settings\\";
    ASSERT_TRUE(Settings::Instance().Write(key, "Email", "jo@bench.example"));
    const fs::path file = Settings::Instance().FileOf(SettingsScope::User, key);
    // The file is narrowed to owner read and write after the first write has created it.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(Settings::Instance().Write(key, "Password", "pw"));
    // Masking with perms::all compares only the permission bits.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(ReadAll(file).find("Password=pw"), std::string::npos);
}

TEST_F(SettingsFixture, AFileThatCannotBeReadIsNeverRewritten) {
    const std::string key = "Software\\Marnox\\ordwin\\Settings\\";
    ASSERT_TRUE(Settings::Instance().Write(key, "DataDir", "/srv/probe"));
    ASSERT_TRUE(Settings::Instance().Write(key, "ActiveUut", "12"));
    const fs::path file = Settings::Instance().FileOf(SettingsScope::User, key);
    const std::string before = ReadAll(file);
    // Write-only: the owner may not read it. Root would read it anyway, which is why the check
    // runs under AsOrdinaryOwnerOf.
    fs::permissions(file, fs::perms::owner_write);
    {
        AsOrdinaryOwnerOf owner(root_ / "user");
        testing::internal::CaptureStderr();
        // The write needs the current contents and cannot read them, so it must fail and name the
        // file on stderr instead of replacing the file with just the new key.
        EXPECT_FALSE(Settings::Instance().Write(key, "Email", "jo@bench.example"));
        EXPECT_NE(testing::internal::GetCapturedStderr().find(file.string() + " cannot be read"), std::string::npos);
    }
    // Read permission is restored so that ReadAll can show the content was left as before.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadAll(file), before);
}
