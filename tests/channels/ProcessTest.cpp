#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "channels/BoundaryScan.h"
#include "channels/Process.h"
#include "platform/Process.h"

namespace calvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs `argv` with capture and wait, collecting the output pieces.
struct Captured {
    bool ran;
    int32_t exitCode;
    std::string output;
    size_t pieces;
};

Captured Capture(const std::vector<std::string>& argv, platform::Event* abort = nullptr) {
    TProcess process;
    Captured got{false, 0, "", 0};
    process.SetOutput([&](std::string_view text) {
        EXPECT_LE(text.size(), TProcess::kOutputPiece);
        got.output += text;
        ++got.pieces;
    });
    got.ran = RunProcess(process, argv, "", abort, true, true);
    got.exitCode = process.ExitCode();
    return got;
}

TEST(CommandLine, QuotesGroupAndNothingElseIsSpecial) {
    EXPECT_THAT(platform::SplitCommandLine("  tool -u \"my project\" -t 'a b'  C:\\dir\\x.log "),
                ElementsAre("tool", "-u", "my project", "-t", "a b", "C:\\dir\\x.log"));
    EXPECT_THAT(platform::SplitCommandLine("echo a;b $(id) `id` |x"),
                ElementsAre("echo", "a;b", "$(id)", "`id`", "|x"));
    EXPECT_THAT(platform::SplitCommandLine("x \"\" y"), ElementsAre("x", "", "y"));
}

TEST(RunProcess, ArgumentsArriveLiterally) {
    const Captured got = Capture({"echo", "a;b", "$(id)", "`id`", "*"});
    EXPECT_TRUE(got.ran);
    EXPECT_EQ("a;b $(id) `id` *\n", got.output);
    TProcess process;
    std::string output;
    process.SetOutput([&](std::string_view text) { output += text; });
    EXPECT_TRUE(RunProcess(process, "printf '%s|' \"x; rm -rf y\" >z", "", nullptr, true, true));
    EXPECT_EQ("x; rm -rf y|>z|", output);
}

TEST(RunProcess, LongOutputComesInPiecesAndWhole) {
    const Captured got = Capture({"seq", "1", "5000"});
    EXPECT_TRUE(got.ran);
    EXPECT_EQ(0, got.exitCode);
    EXPECT_GT(got.output.size(), TProcess::kOutputPiece);
    EXPECT_GT(got.pieces, 1u);
    EXPECT_THAT(got.output, HasSubstr("\n4999\n5000\n"));
    EXPECT_EQ(0u, got.output.find("1\n2\n3\n"));
}

TEST(RunProcess, ErrorOutputAndExitCodeAreKept) {
    const Captured got = Capture({"ls", "/ordwin-no-such-folder"});
    EXPECT_TRUE(got.ran);
    EXPECT_EQ(2, got.exitCode);
    EXPECT_THAT(got.output, HasSubstr("ordwin-no-such-folder"));
    EXPECT_EQ(1, Capture({"false"}).exitCode);
}

TEST(RunProcess, AMissingProgramIsCommandNotFound) {
    TProcess process;
    EXPECT_FALSE(RunProcess(process, std::vector<std::string>{"ordwin-no-such-program"}, "", nullptr, true, true));
    EXPECT_EQ(kProcessNotFound, process.ErrorKind());
    EXPECT_EQ(1, process.ExitCode());
    EXPECT_EQ(u"Command not found", process.ErrorText());
    EXPECT_FALSE(RunProcess(process, "   ", "", nullptr, true, true));
}

TEST(RunProcess, TheWorkingFolderIsTheOneGiven) {
    TProcess process;
    std::string output;
    process.SetOutput([&](std::string_view text) { output += text; });
    EXPECT_TRUE(RunProcess(process, std::vector<std::string>{"pwd"}, "/", nullptr, true, true));
    EXPECT_EQ("/\n", output);
}

TEST(RunProcess, WithoutWaitTheProgramIsLeftRunning) {
    TProcess process;
    EXPECT_TRUE(RunProcess(process, std::vector<std::string>{"true"}, "", nullptr, true, false));
    EXPECT_EQ(kProcessStillRunning, process.ExitCode());
}

TEST(RunProcess, AnAbortSetBeforeTheStartKeepsTheProgramFromRunning) {
    platform::Event abort(false, true);
    TProcess process;
    EXPECT_FALSE(RunProcess(process, std::vector<std::string>{"sleep", "30"}, "", &abort, true, true));
    EXPECT_TRUE(process.Aborted());
}

struct AbortCase {
    const char* name;
    std::vector<std::string> argv;
    bool capture;
};

class AbortPhase : public ::testing::TestWithParam<AbortCase> {};

// Whether the output is captured or the program is only waited for, and
// even when a grandchild keeps the output open, an abort ends the run at
// once and is no success.
TEST_P(AbortPhase, EndsTheProgramAndReportsTheAbort) {
    platform::Event abort(false, false);
    TProcess process;
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        abort.Set();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunProcess(process, GetParam().argv, "", &abort, GetParam().capture, true));
    aborter.join();
    EXPECT_TRUE(process.Aborted());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

INSTANTIATE_TEST_SUITE_P(
    Phases, AbortPhase,
    ::testing::Values(AbortCase{"Capturing", {"sleep", "30"}, true}, AbortCase{"Waiting", {"sleep", "30"}, false},
                      AbortCase{"GrandchildHoldsTheOutput", {"sh", "-c", "sleep 30 & sleep 30"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoundaryScan, OnlyTheSupportedControllersAreAccepted) {
    for (const char* controller : {"GOEPEL_UCM1149", "GOEPEL_UCM3070", "GOEPEL_PICOTAB"}) {
        TBoundaryScan scan;
        EXPECT_TRUE(scan.Configure(controller, "scan.log")) << controller;
    }
    TBoundaryScan scan;
    EXPECT_FALSE(scan.Configure("goepel_ucm1149", "scan.log"));
    EXPECT_EQ(u"Boundary Scan Controller 'goepel_ucm1149' is not supported", scan.ErrorText());
}

TEST(BoundaryScan, AMissingToolCannotRun) {
    TBoundaryScan scan;
    ASSERT_TRUE(scan.Configure("GOEPEL_PICOTAB", "scan.log"));
    EXPECT_FALSE(scan.Run("board", "test"));
    EXPECT_EQ(u"Command not found", scan.ErrorText());
}

// A stand-in tool on PATH: it prints its arguments and fails with code 3,
// so that its log file is shown after its output.
class ScanTool : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/scan-tool-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        const std::string tool = folder_ + "/" + TBoundaryScan::kTool;
        std::ofstream(tool) << "#!/bin/sh\necho \"tool $*\"\nexit 3\n";
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
        std::ofstream(folder_ + "/scan.log") << "LOG LINE\n";
        path_ = ::getenv("PATH");
        ::setenv("PATH", (folder_ + ":" + path_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", path_.c_str(), 1);
        std::filesystem::remove_all(folder_);
    }

    std::string folder_;
    std::string path_;
};

TEST_F(ScanTool, AFailingRunShowsItsLogFile) {
    TBoundaryScan scan;
    ASSERT_TRUE(scan.Configure("GOEPEL_UCM1149", folder_ + "/scan.log"));
    std::string output;
    scan.SetOutput([&](std::string_view text) { output += text; });
    EXPECT_TRUE(scan.Run("my board;x", "$(t)"));
    EXPECT_EQ(3, scan.ExitCode());
    EXPECT_EQ("tool -u my board;x -t $(t) -xt\nLOG LINE\n", output);
}

}  // namespace
}  // namespace calvex::test
