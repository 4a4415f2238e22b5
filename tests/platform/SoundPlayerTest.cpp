// The sound player runs a stand-in player (a shell line that gets the file
// as $0), so what is played, how long and with which result is the test's.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Process.h"
#include "platform/SoundPlayer.h"

namespace {

// The shell runs `line` as the player, so each test scripts what the player writes, how long it
// runs and how it exits.
std::vector<std::string> Player(const std::string& line) { return {"/bin/sh", "-c", line}; }

// Signal 0 sends nothing and only checks that the process exists. A zombie still counts, so a
// false result means the player was reaped.
bool Alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

class SoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("sound-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string File(const char* name) const { return (folder_ / name).string(); }
    // Only the first line is returned; getline drops the newline that echo appends.
    std::string Read(const char* name) const {
        std::ifstream in(folder_ / name);
        std::string text;
        std::getline(in, text);
        return text;
    }

    std::filesystem::path folder_;
};

TEST_F(SoundPlayerTest, WaitPlaysTheFileToItsEnd) {
    platform::SoundPlayer player(Player("echo \"$0\" > " + File("played")));
    // Waiting play returns only after the player exits, so the file is already written and nothing
    // is playing.
    EXPECT_TRUE(player.Play("/sounds/ready.wav", true, nullptr));
    EXPECT_EQ("/sounds/ready.wav", Read("played"));
    EXPECT_FALSE(player.Playing());
}

TEST_F(SoundPlayerTest, APlayerThatFailsGivesFalse) {
    platform::SoundPlayer player(Player("exit 1"));
    // A nonzero exit gives false. A missing program gives false whether Play waits or not.
    EXPECT_FALSE(player.Play("broken.wav", true, nullptr));
    platform::SoundPlayer missing({"no-such-player-program"});
    EXPECT_FALSE(missing.Play("ready.wav", true, nullptr));
    EXPECT_FALSE(missing.Play("ready.wav", false, nullptr));
}

TEST_F(SoundPlayerTest, AbortEndsAWaitingPlay) {
    // exec makes sleep replace the shell, so the process that Play starts is the sleep itself.
    platform::SoundPlayer player(Player("exec sleep 30"));
    platform::Event abort(true, true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(player.Play("long.wav", true, &abort));
    // Ten seconds is far below the 30-second sleep, so passing shows the abort ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(player.Playing());
}

TEST_F(SoundPlayerTest, StopWhenIdleSucceeds) {
    platform::SoundPlayer player(Player("exit 0"));
    // Stop with nothing playing still reports success.
    EXPECT_TRUE(player.Stop());
}

TEST_F(SoundPlayerTest, StopEndsOnlyOurPlayer) {
    platform::ChildProcess other;
    // An unrelated child of the test proves that Stop ends only the player's own process.
    ASSERT_EQ(0, other.Start({"sleep", "30"}, "", false));
    platform::SoundPlayer player(Player("exec sleep 30"));
    ASSERT_TRUE(player.Play("long.wav", false, nullptr));
    const pid_t ours = player.PlayerPid();
    EXPECT_TRUE(player.Playing());
    EXPECT_TRUE(player.Stop());
    EXPECT_FALSE(player.Playing());
    EXPECT_FALSE(Alive(ours));  // reaped, not left as a zombie
    EXPECT_TRUE(Alive(other.Pid()));
    other.Kill();
    other.WaitExit();
}

TEST_F(SoundPlayerTest, ANewSoundEndsTheOneBefore) {
    platform::SoundPlayer player(Player("exec sleep 30"));
    ASSERT_TRUE(player.Play("first.wav", false, nullptr));
    const pid_t first = player.PlayerPid();
    // Starting a second sound without waiting ends the first player and starts a new process.
    ASSERT_TRUE(player.Play("second.wav", false, nullptr));
    EXPECT_FALSE(Alive(first));
    EXPECT_NE(first, player.PlayerPid());
}

}  // namespace
