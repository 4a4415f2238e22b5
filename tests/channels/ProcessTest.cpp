#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "channels/BoundaryScan.h"
#include "channels/InputQueue.h"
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

// An aborted run is a failure whose text is the one for no known cause.
TEST(BoundaryScan, AnAbortedRunSaysUnknown) {
    TBoundaryScan scan;
    ASSERT_TRUE(scan.Configure("GOEPEL_UCM3070", "scan.log"));
    platform::Event abort{true, true};
    scan.SetAbortEvent(&abort);
    EXPECT_FALSE(scan.Run("board", "test"));
    EXPECT_TRUE(scan.Aborted());
    EXPECT_EQ(u"UNKNOWN", scan.ErrorText());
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

// ---- The child and its input ----

// Reads the child's output until `text` has come.
bool OutputComes(platform::ChildProcess& child, const std::string& text) {
    std::string output;
    char buffer[256];
    for (ssize_t n; output.find(text) == std::string::npos;) {
        if ((n = child.ReadOutput(buffer, sizeof buffer)) <= 0) return false;
        output.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// The watcher reaps while the engine thread kills: both touch the child's
// state, under one lock, so a kill never meets a reaped (and perhaps
// reused) process id.
TEST(ChildProcess, KillBesideTheReapIsSafe) {
    platform::ChildProcess child;
    ASSERT_EQ(0, child.Start({"true"}, "", false));
    int exitCode = -1;
    std::thread watcher([&] { exitCode = child.WaitExit(); });
    child.Kill();
    watcher.join();
    EXPECT_TRUE(exitCode == 0 || exitCode == 128 + SIGKILL) << exitCode;
    EXPECT_TRUE(child.Reaped());
    child.Kill();  // after the reap: nothing to signal
}

// A program that closed its input refuses further bytes; no SIGPIPE ends
// this process.
TEST(ChildProcess, InputAfterTheProgramClosedItIsRefused) {
    platform::ChildProcess child;
    ASSERT_EQ(0, child.Start({"sh", "-c", "exec 0<&-; echo closed; exec sleep 30"}, "", true));
    ASSERT_TRUE(OutputComes(child, "closed"));
    const uint8_t byte = 'x';
    EXPECT_EQ(-1, child.TryWriteInput(&byte, 1));
    child.Kill();
    EXPECT_EQ(128 + SIGKILL, child.WaitExit());
}

// A program that does not read fills its pipe; the writer is told, never
// held.
TEST(ChildProcess, InputToAProgramThatDoesNotReadNeverBlocks) {
    platform::ChildProcess child;
    ASSERT_EQ(0, child.Start({"sh", "-c", "echo ready; exec sleep 30"}, "", true));
    ASSERT_TRUE(OutputComes(child, "ready"));
    const std::vector<uint8_t> bytes(1 << 20, 'x');
    const ssize_t taken = child.TryWriteInput(bytes.data(), bytes.size());
    EXPECT_GE(taken, 0);
    EXPECT_LT(static_cast<size_t>(taken), bytes.size());
    EXPECT_EQ(0, child.TryWriteInput(bytes.data(), bytes.size()));
    child.Kill();
    child.WaitExit();
}

// The end descriptor stays quiet while the child runs and turns readable
// when it ends, so an event loop learns of the end without a waiting
// thread; once reaped, there is none.
TEST(ChildProcess, TheEndDescriptorTellsOfTheEnd) {
    platform::ChildProcess child;
    ASSERT_EQ(0, child.Start({"sh", "-c", "read line"}, "", true));
    pollfd end{child.EndFd(), POLLIN, 0};
    ASSERT_GE(end.fd, 0);
    EXPECT_EQ(0, ::poll(&end, 1, 0)) << "running";
    const uint8_t line = '\n';
    ASSERT_EQ(1, child.TryWriteInput(&line, 1));
    EXPECT_EQ(1, ::poll(&end, 1, -1)) << "ended";
    EXPECT_EQ(0, child.WaitExit());

    platform::ChildProcess reaped;
    ASSERT_EQ(0, reaped.Start({"true"}, "", false));
    reaped.WaitExit();
    EXPECT_EQ(-1, reaped.EndFd()) << "its id may be another process's by now";
}

// Bytes beyond the queue's room, and every byte after the program closed
// its input, are counted as lost.
TEST(InputQueue, BoundedAndCountsWhatIsLost) {
    TInputQueue queue;
    for (size_t i = 0; i < TInputQueue::kCapacity + 10; ++i) queue.Push('x');
    EXPECT_EQ(TInputQueue::kCapacity + 10, queue.Lost());
    EXPECT_TRUE(queue.Pending());

    platform::ChildProcess child;
    ASSERT_EQ(0, child.Start({"sh", "-c", "exec 0<&-; echo closed; exec sleep 30"}, "", true));
    ASSERT_TRUE(OutputComes(child, "closed"));
    queue.Drain(child);
    EXPECT_FALSE(queue.Pending());
    queue.Push('y');
    EXPECT_FALSE(queue.Pending());
    EXPECT_EQ(TInputQueue::kCapacity + 11, queue.Lost());
    child.Kill();
    child.WaitExit();
}

// Queued bytes reach a program that reads, in order, as its pipe takes them.
TEST(RunProcess, QueuedInputReachesTheProgram) {
    TProcess process;
    std::string output;
    process.SetOutput([&](std::string_view text) { output += text; });
    const std::string typed = "abc\n";
    for (const char c : typed) process.Input(static_cast<uint8_t>(c));
    EXPECT_TRUE(RunProcess(process, {"sh", "-c", "read x; echo \"got $x\""}, "", nullptr, true, true));
    EXPECT_EQ("got abc\n", output);
    EXPECT_EQ(0u, process.LostInput());
}

}  // namespace
}  // namespace calvex::test
