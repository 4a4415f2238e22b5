// A host stall as it really happens: a child process stops the test
// process as a whole (SIGSTOP, every thread at once) and resumes it
// (SIGCONT) `stallMs` later. It watches a board's packet log (lines
// "pty <- XX ..." on a descriptor): once armed, the first packet that
// begins with the trigger's letter (and, where it names one, holds the
// trigger's value at its byte) stops the host `afterMs` later, the
// statement that sent it, or the one after, then waiting for the board. With `silentLeadMs` set it stops the board's
// process for good as soon as it is armed, and the host that much later:
// the control, a board that really went silent (a board stopped only at
// the packet could still answer the poll sent right behind it).
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "HangUpIgnored.h"

namespace testsupport {

namespace hoststop {
inline void Sleep(int ms) {
    const timespec span{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    ::nanosleep(&span, nullptr);
}
// The steady clock's count, as the host reads it (clock_gettime is safe
// after a fork).
inline int64_t Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
// Stops `host` as a whole for `ms`, then tells `done` when it stopped and
// resumed it.
inline void StopFor(pid_t host, int ms, int done) {
    int64_t told[2] = {Now()};
    ::kill(host, SIGSTOP);
    Sleep(ms);
    ::kill(host, SIGCONT);
    told[1] = Now();
    if (::write(done, told, sizeof told) != static_cast<ssize_t>(sizeof told)) ::_exit(1);
}
}  // namespace hoststop

class HostStopper {
public:
    // The packet that stops the host.
    struct Trigger {
        uint8_t letter;
        int byteAt = -1;  // -1: the letter alone; else the byte that holds `value`
        uint8_t value = 0;
        int afterMs = 0;  // from the packet to the stop
    };
    struct Plan {
        int packetLog;  // the board's packet lines, read to their end
        Trigger trigger;
        int stallMs;
        pid_t board;       // the board's process
        int silentLeadMs;  // 0: the board answers
    };

    explicit HostStopper(const Plan& plan) {
        int arm[2], done[2];
        if (::pipe(arm) != 0 || ::pipe(done) != 0) return;
        const pid_t host = ::getpid();
        child_ = ::fork();
        if (child_ == 0) {
            ::close(arm[1]);
            ::close(done[0]);
            Watch(plan, host, arm[0], done[1]);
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
        int64_t told[2] = {};
        return ::poll(&fd, 1, ms) == 1 && ::read(done_, told, sizeof told) == static_cast<ssize_t>(sizeof told);
    }

private:
    HangUpIgnored hangUpIgnored_;
    // The child's whole life: only calls that are safe after a fork of a
    // process with threads.
    [[noreturn]] static void Watch(const Plan& plan, pid_t host, int arm, int done) {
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
            if (!armed || fired || !Triggers(plan.trigger, line)) continue;
            fired = true;
            Sleep(plan.trigger.afterMs);
            Stall(plan, host, done);
        }
    }

    // "pty <- " and each byte as two hex digits and a space.
    static bool Triggers(const Trigger& trigger, const char* line) {
        static constexpr char kPrefix[] = "pty <- ";
        static constexpr size_t kFirst = sizeof kPrefix - 1;
        if (std::strncmp(line, kPrefix, kFirst) != 0 || Byte(line, kFirst) != trigger.letter) return false;
        if (trigger.byteAt < 0) return true;
        const size_t at = kFirst + 3 * static_cast<size_t>(trigger.byteAt);
        return std::strlen(line) >= at + 2 && Byte(line, at) == trigger.value;
    }
    static int Byte(const char* line, size_t at) {
        const int high = Digit(line[at]), low = high < 0 ? -1 : Digit(line[at + 1]);
        return low < 0 ? -1 : high * 16 + low;
    }
    static int Digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    }
    static void Sleep(int ms) { hoststop::Sleep(ms); }
    static void Stall(const Plan& plan, pid_t host, int done) { hoststop::StopFor(host, plan.stallMs, done); }

    pid_t child_ = -1;
    int arm_ = -1;
    int done_ = -1;
};

// Host stops on request, for a test whose board runs in its own process's
// threads: `StopFor` has the child stop the whole process (the caller's
// thread and the board's included) and returns once it runs again, so the
// caller chooses the stop's moment exactly, e.g. on the board's thread
// before it answers a packet. The child tells when it stopped and resumed
// the host: a loaded machine may run the child late, and the host runs on
// meanwhile.
class HostStops {
public:
    struct Stop {
        std::chrono::steady_clock::time_point stopped, resumed;
    };

    HostStops() {
        int ask[2], done[2];
        if (::pipe(ask) != 0 || ::pipe(done) != 0) return;
        const pid_t host = ::getpid();
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ask[1]);
            ::close(done[0]);
            Serve(host, ask[0], done[1]);
        }
        ::close(ask[0]);
        ::close(done[1]);
        ask_ = ask[1];
        done_ = done[0];
    }
    ~HostStops() {
        if (ask_ >= 0) ::close(ask_);  // the child ends with its pipe
        if (done_ >= 0) ::close(done_);
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
    }
    HostStops(const HostStops&) = delete;
    HostStops& operator=(const HostStops&) = delete;

    // Once the host was stopped for `ms` and runs again: when it stopped and
    // resumed.
    std::optional<Stop> StopFor(int ms) {
        const int32_t asked = ms;
        if (::write(ask_, &asked, sizeof asked) != static_cast<ssize_t>(sizeof asked)) return std::nullopt;
        int64_t told[2] = {};
        if (::read(done_, told, sizeof told) != static_cast<ssize_t>(sizeof told)) return std::nullopt;
        using Clock = std::chrono::steady_clock;
        return Stop{Clock::time_point(Clock::duration(told[0])), Clock::time_point(Clock::duration(told[1]))};
    }

private:
    HangUpIgnored hangUpIgnored_;
    // Only calls that are safe after a fork of a process with threads.
    [[noreturn]] static void Serve(pid_t host, int ask, int done) {
        for (;;) {
            int32_t ms = 0;
            if (::read(ask, &ms, sizeof ms) != static_cast<ssize_t>(sizeof ms)) ::_exit(0);
            hoststop::StopFor(host, ms, done);
        }
    }

    pid_t child_ = -1;
    int ask_ = -1;
    int done_ = -1;
};

}  // namespace testsupport
