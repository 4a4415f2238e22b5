// The Tools screen's rules without widgets: which head the actions and the
// picture are for, and the self-test script deciphered from its enciphered
// source with the head's key from the keys file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Encipher.h"
#include "ProgramFixture.h"
#include "platform/Settings.h"
#include "tools/model/HeadTree.h"
#include "tools/model/SelfTestScript.h"

namespace {

using tools::HeadNode;

TEST(HeadTree, TheFirstCheckedAndPresentHeadIsSelected) {
    const struct {
        const char* what;
        std::vector<HeadNode> nodes;
        int selected;
        int picture;
    } cases[] = {
        {"none checked", {{8, false, true}, {9, false, true}, {10, false, true}}, 0, 0},
        {"checked but absent", {{8, true, false}, {9, false, true}, {10, false, true}}, 0, 1},
        {"heads 9 and 10 checked and present", {{8, false, true}, {9, true, true}, {10, true, true}}, 9, 2},
        {"an absent head before a present one", {{8, true, false}, {9, false, true}, {10, true, true}}, 10, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tools::SelectedHead(c.nodes), c.selected) << c.what;
        EXPECT_EQ(tools::PictureIndex(c.nodes), c.picture) << c.what;
    }
}

const std::string kFiller = "qwhrtkmzpvbnclxdjfgsyeua97384615";

class SelfTestScriptTest : public ::testing::Test {
protected:
    SelfTestScriptTest() {
        folder = tools::SelfTestFolder((program.Folder() / "data").string());
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(program.Folder() / "machine/Marnox");
        std::ofstream(program.Folder() / "machine/Marnox/Keys.ini")
            << "[Keys]\nCipherKeyFiller=" << kFiller << "\nSelfTestKey9=318\n";
    }
    void WriteSource(const char* name, const std::string& plain, const char16_t* key) {
        std::ofstream(folder / name, std::ios::binary) << encipher::EncipherText(plain, key, kFiller);
    }
    std::string Script() const {
        std::ifstream in(folder / tools::kSelfTestScript, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool ScriptExists() const { return std::filesystem::exists(folder / tools::kSelfTestScript); }

    ProgramFixture program;
    std::filesystem::path folder;
};

TEST_F(SelfTestScriptTest, TheDecipheredScriptEqualsItsPlainText) {
    const std::string plain = "// T2 self test\r\nSET_SUPPLY 1, 5.0\r\nCHECK_ANALOG 3, 4.9, 5.1\r\n";
    WriteSource("T2.tdlx", plain, u"318");
    // Whatever the process's mask lets others read, the plain script is
    // its owner's alone.
    const mode_t mask = umask(022);
    ASSERT_TRUE(tools::WriteSelfTestScript(folder, 9));
    umask(mask);
    EXPECT_EQ(Script(), plain);
    EXPECT_EQ(std::filesystem::status(folder / tools::kSelfTestScript).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Only the script is left: no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
}

// Another user of a group-writable SelfTest folder plants links to a file
// of theirs while the script is deciphered: under every name the folder
// then holds and under the script's own name. The source is a pipe, so
// the links are planted exactly while the writer reads it.
TEST_F(SelfTestScriptTest, LinksPlantedWhileDecipheringAreNeverFollowed) {
    namespace fs = std::filesystem;
    const std::string plain = "// T2 self test\r\nSET_SUPPLY 1, 5.0\r\n";
    const fs::path source = folder / "T2.tdlx";
    ASSERT_EQ(::mkfifo(source.c_str(), S_IRUSR | S_IWUSR), 0);
    const fs::path victim = program.Folder() / "victim.txt";
    std::ofstream(victim) << "the other user's file";
    std::thread planter([&] {
        const int fd = ::open(source.c_str(), O_WRONLY);  // returns once the writer opens the source
        if (fd < 0) return;
        std::vector<fs::path> names{folder / tools::kSelfTestScript};
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path() != source) names.push_back(entry.path());
        for (const fs::path& name : names) {
            std::error_code ignored;
            fs::remove(name, ignored);
            fs::create_symlink(victim, name, ignored);
        }
        const std::string enciphered = encipher::EncipherText(plain, u"318", kFiller);
        EXPECT_EQ(::write(fd, enciphered.data(), enciphered.size()), static_cast<ssize_t>(enciphered.size()));
        ::close(fd);
    });
    const bool written = tools::WriteSelfTestScript(folder, 9);
    // A writer that never read the source must not hold the planter up.
    const int release = ::open(source.c_str(), O_RDONLY | O_NONBLOCK);
    planter.join();
    ::close(release);

    ASSERT_TRUE(written);
    std::ifstream other(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "the other user's file");
    EXPECT_FALSE(fs::is_symlink(folder / tools::kSelfTestScript));
    EXPECT_EQ(Script(), plain);
    EXPECT_EQ(fs::status(folder / tools::kSelfTestScript).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SelfTestScriptTest, AFailedDecipherLeavesNoScript) {
    WriteSource("T3.tdlx", "head 3", u"905");
    const struct {
        const char* what;
        int type;
    } cases[] = {
        {"no key for the head in the keys file", 10},
        {"no enciphered source", 9},
        {"not a test head", 5},
    };
    for (const auto& c : cases) {
        std::ofstream(folder / tools::kSelfTestScript) << "an earlier head's script";
        EXPECT_FALSE(tools::WriteSelfTestScript(folder, c.type)) << c.what;
        EXPECT_FALSE(ScriptExists()) << c.what;
    }
    EXPECT_EQ(tools::SelfTestKeyName(10), "SelfTestKey10");
}

}  // namespace
