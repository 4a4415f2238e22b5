/*
 * Tests TSingleInstance's per-user, per-display lock. The fixture points XDG_RUNTIME_DIR at a
 * fresh folder so lock files land there. LockPath's file names are checked against the display
 * variables, then instances are created in one thread, in threads started together, and in a
 * forked process. Each case shows that only one instance holds State::First at a time, and that
 * the lock is freed when the instance is destroyed or its process ends.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "ScopedEnvironment.h"
#include "TestDatabase.h"
#include "shell/SingleInstance.h"

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    TestFolder folder_;
    // Declared after folder_, so the folder's path exists when the variable is set from it.
    ScopedEnvironment runtimeDir_{"XDG_RUNTIME_DIR", folder_.Path().string()};
};

TEST_F(SingleInstanceTest, LockFileIsKeyedByProgramUserAndDisplay) {
    const std::string user = std::to_string(getuid());
    const std::string runtimeWayland = (folder_.Path() / "wayland-1").string();
    // The name is the lower-cased program name, the user id and the display. In X names, ':'
    // becomes '_' and the screen number is dropped, and the "unix" forms count as the local
    // server. WAYLAND_DISPLAY wins over DISPLAY, and a full socket path is cut down to its base
    // name. With no display there is no suffix.
    const struct {
        const char* wayland;
        const char* x;
        std::string file;
    } displays[] = {
        {"", ":0", "probe-" + user + "-_0.lock"},
        // One X server, however its name is written.
        {"", ":0.0", "probe-" + user + "-_0.lock"},
        {"", "unix:0", "probe-" + user + "-_0.lock"},
        {"", "unix:0.1", "probe-" + user + "-_0.lock"},
        {"", "unix/:0", "probe-" + user + "-_0.lock"},
        {"", ":10", "probe-" + user + "-_10.lock"},
        {"", "localhost:10.0", "probe-" + user + "-localhost_10.lock"},
        {"", "host:1.0", "probe-" + user + "-host_1.lock"},
        {"wayland-1", ":0", "probe-" + user + "-wayland-1.lock"},
        {runtimeWayland.c_str(), ":0", "probe-" + user + "-wayland-1.lock"},
        {"", "", "probe-" + user + ".lock"},
    };
    for (const auto& d : displays) {
        ScopedEnvironment wayland("WAYLAND_DISPLAY", d.wayland);
        ScopedEnvironment x("DISPLAY", d.x);
        EXPECT_EQ(TSingleInstance::LockPath("Probe"), (folder_.Path() / d.file).string()) << d.x << d.wayland;
    }
    EXPECT_EQ(TSingleInstance::LockPath("PROBE"), TSingleInstance::LockPath("probe"));
    EXPECT_NE(TSingleInstance::LockPath("Probe"), TSingleInstance::LockPath("ordwin"));
    // When the runtime directory does not exist, the lock goes under /tmp.
    setenv("XDG_RUNTIME_DIR", (folder_.Path() / "missing").c_str(), 1);
    EXPECT_EQ(TSingleInstance::LockPath("Probe").rfind("/tmp/", 0), 0u);
}

TEST_F(SingleInstanceTest, SecondCopyIsRefusedUntilTheFirstEnds) {
    auto first = std::make_unique<TSingleInstance>("Probe");
    EXPECT_EQ(first->GetState(), TSingleInstance::State::First);
    // Names differing only in case clash, so "probe" is refused while "Probe" is held.
    EXPECT_EQ(TSingleInstance("probe").GetState(), TSingleInstance::State::AlreadyRunning);
    EXPECT_EQ(TSingleInstance("Other").GetState(), TSingleInstance::State::First);
    first.reset();
    EXPECT_EQ(TSingleInstance("Probe").GetState(), TSingleInstance::State::First);
}

TEST_F(SingleInstanceTest, CopiesStartedAtOnceLeaveExactlyOneRunning) {
    constexpr int kCopies = 8;
    // Twenty rounds; in each, the barrier releases all eight threads together so their
    // constructors race. No instance may end up Unknown, and exactly one must win.
    for (int round = 0; round < 20; ++round) {
        std::vector<std::unique_ptr<TSingleInstance>> copies(kCopies);
        std::barrier start(kCopies);
        std::vector<std::thread> threads;
        for (int i = 0; i < kCopies; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                copies[static_cast<size_t>(i)] = std::make_unique<TSingleInstance>("Probe");
            });
        for (std::thread& thread : threads) thread.join();
        int running = 0;
        for (const auto& copy : copies) {
            EXPECT_NE(copy->GetState(), TSingleInstance::State::Unknown);
            running += copy->GetState() == TSingleInstance::State::First ? 1 : 0;
        }
        ASSERT_EQ(running, 1) << "round " << round;
    }
}

TEST_F(SingleInstanceTest, AnotherProcessSeesTheLockAndItEndsWithTheProcess) {
    // The report pipe carries the child's state to the parent, and the proceed pipe keeps the
    // child holding the lock until the parent has checked it.
    int report[2];
    int proceed[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(proceed), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Takes the lock, reports, and holds it until the parent has looked.
        TSingleInstance copy("Probe");
        const char state = copy.GetState() == TSingleInstance::State::First ? 'F' : 'X';
        char done;
        // _exit leaves without running destructors, so copy is never destroyed, and the final
        // check shows that the lock goes away with the process itself.
        if (write(report[1], &state, 1) != 1 || read(proceed[0], &done, 1) != 1) _exit(2);
        _exit(0);
    }
    char state = 0;
    ASSERT_EQ(read(report[0], &state, 1), 1);
    EXPECT_EQ(state, 'F');
    EXPECT_EQ(TSingleInstance("Probe").GetState(), TSingleInstance::State::AlreadyRunning);
    ASSERT_EQ(write(proceed[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {report[0], report[1], proceed[0], proceed[1]}) close(fd);
    // Once the child has been reaped, the lock can be taken again.
    EXPECT_EQ(TSingleInstance("Probe").GetState(), TSingleInstance::State::First);
}

}  // namespace
