// A host stall as it really happens: a child process stops the test
// process as a whole (SIGSTOP, every thread at once) and resumes it
// (SIGCONT) `stallMs` later. It watches a board's packet log (lines
// "pty <- XX ..." on a descriptor): once armed, the first packet whose
// first byte is `letter` stops the host, the statement that sent it then
// waiting for the board. With `silentLeadMs` set it stops the board's
// process for good as soon as it is armed, and the host that much later:
// the control, a board that really went silent (a board stopped only at
// the packet could still answer the poll sent right behind it).
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace testsupport {

class HostStopper {
public:
    struct Plan {
        int packetLog;   // the board's packet lines, read to their end
        uint8_t letter;  // the packet that stops the host
        int stallMs;
        pid_t board;       // the board's process
        int silentLeadMs;  // 0: the board answers
    };

    explicit HostStopper(const Plan& plan) {
        int arm[2], done[2];
        if (::pipe(arm) != 0 || ::pipe(done) != 0) return;
        char trigger[16];
        std::snprintf(trigger, sizeof trigger, "pty <- %02X", plan.letter);
        const pid_t host = ::getpid();
        child_ = ::fork();
        if (child_ == 0) {
            ::close(arm[1]);
            ::close(done[0]);
            Watch(plan, trigger, host, arm[0], done[1]);
        }
        ::close(arm[0]);
        ::close(done[1]);
        arm_ = arm[1];
        done_ = done[0];
    }
    ~HostStopper() {
        if (arm_ >= 0) ::close(arm_);
        if (done_ >= 0) ::close(done_);
        // The watcher ends with the board's packet log.
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
    }
    HostStopper(const HostStopper&) = delete;
    HostStopper& operator=(const HostStopper&) = delete;

    // From now on the trigger's packet stops the host.
    void Arm() {
        const char go = 1;
        if (::write(arm_, &go, 1) != 1) std::perror("arm");
    }
    // True once the host was stopped and resumed, within `ms`.
    bool Stalled(int ms) {
        pollfd fd{done_, POLLIN, 0};
        char byte = 0;
        return ::poll(&fd, 1, ms) == 1 && ::read(done_, &byte, 1) == 1;
    }

private:
    // The child's whole life: only calls that are safe after a fork of a
    // process with threads.
    [[noreturn]] static void Watch(const Plan& plan, const char* trigger, pid_t host, int arm, int done) {
        char line[256];
        size_t used = 0;
        bool armed = false, fired = false;
        for (;;) {
            pollfd fds[2] = {{plan.packetLog, POLLIN, 0}, {arm, POLLIN, 0}};
            if (::poll(fds, armed ? 1 : 2, -1) < 0) continue;
            if (!armed && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
                char byte = 0;
                if (::read(arm, &byte, 1) != 1) ::_exit(0);  // the test ended unarmed
                armed = true;
                if (plan.silentLeadMs > 0) {
                    ::kill(plan.board, SIGSTOP);
                    Sleep(plan.silentLeadMs);
                    Stall(plan, host, done);
                    fired = true;
                }
                continue;
            }
            char c = 0;
            if (::read(plan.packetLog, &c, 1) != 1) ::_exit(0);
            if (c != '\n') {
                if (used < sizeof line - 1) line[used++] = c;
                continue;
            }
            line[used] = 0;
            used = 0;
            if (!armed || fired || std::strncmp(line, trigger, std::strlen(trigger)) != 0) continue;
            fired = true;
            Stall(plan, host, done);
        }
    }

    static void Sleep(int ms) {
        const timespec span{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
        ::nanosleep(&span, nullptr);
    }
    static void Stall(const Plan& plan, pid_t host, int done) {
        ::kill(host, SIGSTOP);
        Sleep(plan.stallMs);
        ::kill(host, SIGCONT);
        const char resumed = 1;
        if (::write(done, &resumed, 1) != 1) ::_exit(1);
    }

    pid_t child_ = -1;
    int arm_ = -1;
    int done_ = -1;
};

}  // namespace testsupport
