// A host stall during a RECEIVE on a script's TCP or COM channel: a child
// process stops the test process as a whole (SIGSTOP) while the read waits,
// speaks the peer's line while it is stopped, and resumes it (SIGCONT) past
// the read's deadline; the line is in the kernel, and the reader may wake
// before the receiver takes it. Beside it: the line read by a host that ran
// (control), a peer that sent nothing (times out before a late peer would
// speak) and a peer that speaks only after the read's deadline passed (its
// line is refused).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "HangUpIgnored.h"
#include "Peers.h"
#include "RingChannel.h"
#include "SettingsFolder.h"
#include "channels/ChannelResults.h"
#include "channels/ComPort.h"
#include "channels/EolMode.h"
#include "channels/Tcp.h"

namespace calvex::test {
namespace {

constexpr char kStallFailed[] = "a host stall failed a channel's receive whose line had reached the host";
constexpr char kLine[] = "hello\r\n";
constexpr uint32_t kReadWaitMs = 300;     // the receive's own deadline, which the stall passes
constexpr int kStopAfterMs = 100;         // into the read's wait
constexpr int kStallMs = 1000;            // past the read's deadline
constexpr uint32_t kHangGuardMs = 10000;  // only a broken channel meets it
constexpr char kTookLateLine[] = "a receive took a line the peer sent after its deadline";
// A late peer speaks this long after the read's deadline, by its own clock,
// unless the read has ended by then: within the grace a stalled host's
// bytes have (half a second), which a read with nothing on the way at its
// deadline does not wait out.
constexpr uint32_t kLatePeerMs = 250;

enum class When { InTime, DuringTheStall, PeerSilent, AfterTheDeadline };

struct Case {
    const char* what;
    When when;
    int32_t result;
    const char* line;
};

const Case kCases[] = {
    {"control: the host ran, and the line came within the read's wait", When::InTime, channel::kOk, "hello"},
    {"the line came while the host was stopped", When::DuringTheStall, channel::kOk, "hello"},
    {"control: the peer sent nothing", When::PeerSilent, channel::kTimeout, ""},
    {"the peer speaks only after the read's deadline", When::AfterTheDeadline, channel::kTimeout, ""},
};

// One open channel and its peer.
class Peer {
public:
    virtual ~Peer() = default;
    virtual TPortCommunication& Channel() = 0;
    virtual void Say(const std::string& bytes) = 0;
    // Where another process writes the peer's words.
    virtual int Fd() = 0;
};

class TcpPeer final : public Peer {
public:
    TcpPeer() {
        server_.Mute();
        EXPECT_EQ(channel::kOk, tcp_.Open("127.0.0.1", server_.Port(), kEolCrLf));
        EXPECT_TRUE(server_.WaitEvents(1, kHangGuardMs));
    }
    TPortCommunication& Channel() override { return tcp_; }
    void Say(const std::string& bytes) override { server_.SendToClients(bytes); }
    int Fd() override { return server_.FirstClientFd(); }

private:
    EchoServer server_;
    TTcp tcp_;
};

class ComPeer final : public Peer {
public:
    ComPeer() {
        settings_.WriteMachine("[Ports]\nCOM7=" + pty_.DevicePath() + "\n");
        EXPECT_EQ(channel::kOk, com_.Open(7, 115200, 8, kParityNone, 1, kEolCrLf));
    }
    TPortCommunication& Channel() override { return com_; }
    void Say(const std::string& bytes) override { pty_.Write(bytes); }
    int Fd() override { return pty_.MasterFd(); }

private:
    SettingsFolder settings_;
    Pty pty_;
    TComPort com_;
};

struct Link {
    const char* name;
    std::function<std::unique_ptr<Peer>()> open;
};

void PrintTo(const Link& link, std::ostream* os) { *os << link.name; }

const Link kLinks[] = {
    {"TCP", [] { return std::make_unique<TcpPeer>(); }},
    {"COM", [] { return std::make_unique<ComPeer>(); }},
};

void Sleep(int ms) {
    const timespec span{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    ::nanosleep(&span, nullptr);
}

// A child process stops this one `kStopAfterMs` from now, writes `line` to
// `fd` while it is stopped, and resumes it `kStallMs` later. The child's
// exit status is 0 once it did all three.
pid_t StallWhilePeerSays(int fd, const char* line, size_t length) {
    const pid_t host = ::getpid();
    const pid_t child = ::fork();
    if (child != 0) return child;
    Sleep(kStopAfterMs);
    const bool stopped = ::kill(host, SIGSTOP) == 0;
    const bool said = ::write(fd, line, length) == static_cast<ssize_t>(length);
    Sleep(kStallMs);
    const bool resumed = ::kill(host, SIGCONT) == 0;
    ::_exit(stopped && said && resumed ? 0 : 1);
}

bool Reaped(pid_t child) {
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class StalledChannel : public ::testing::TestWithParam<Link> {
protected:
    // Speaks `kLatePeerMs` after the read's deadline, counted from `begun`,
    // unless the read has ended by then.
    std::thread LatePeer(Peer& peer, std::chrono::steady_clock::time_point begun) {
        return std::thread([this, &peer, begun] {
            const auto speakAt = begun + std::chrono::milliseconds(kReadWaitMs + kLatePeerMs);
            std::unique_lock<std::mutex> lock(lock_);
            if (!ended_.wait_until(lock, speakAt, [this] { return readEnded_; })) peer.Say("late\r\n");
        });
    }
    void ReadEnded() {
        std::lock_guard<std::mutex> lock(lock_);
        readEnded_ = true;
        ended_.notify_all();
    }

    void Expect(const Case& c) {
        SCOPED_TRACE(c.what);
        const testsupport::HangUpIgnored hangUpIgnored;
        const std::unique_ptr<Peer> peer = GetParam().open();
        pid_t stopper = -1;
        if (c.when == When::InTime) peer->Say(kLine);
        if (c.when == When::DuringTheStall) {
            ASSERT_GE(peer->Fd(), 0) << "the peer has no descriptor";
            stopper = StallWhilePeerSays(peer->Fd(), kLine, sizeof kLine - 1);
        }
        const uint32_t wait = c.when == When::InTime ? kHangGuardMs : kReadWaitMs;
        readEnded_ = false;
        const auto begun = std::chrono::steady_clock::now();
        std::thread late = c.when == When::AfterTheDeadline ? LatePeer(*peer, begun) : std::thread();
        const ReadOutcome read = ReadFrom(peer->Channel(), wait, 64, 0);
        const auto took = std::chrono::steady_clock::now() - begun;
        ReadEnded();
        if (late.joinable()) late.join();
        if (c.when == When::DuringTheStall) ASSERT_TRUE(Reaped(stopper)) << "the host was never stopped";
        const char* failed = c.when == When::AfterTheDeadline ? kTookLateLine : kStallFailed;
        EXPECT_EQ(c.result, read.result) << failed;
        EXPECT_EQ(c.line, std::string(read.bytes.begin(), read.bytes.end())) << failed;
        if (c.when == When::PeerSilent)
            EXPECT_LT(took, std::chrono::milliseconds(kReadWaitMs + kLatePeerMs))
                << "a receive with nothing on the way waited out the grace for a stalled host's bytes";
    }

    std::mutex lock_;
    std::condition_variable ended_;
    bool readEnded_ = false;
};

TEST_P(StalledChannel, ControlsBesideTheStall) {
    Expect(kCases[0]);
    Expect(kCases[2]);
}

TEST_P(StalledChannel, AReceiveTakesTheLineThatReachedTheHost) { Expect(kCases[1]); }

TEST_P(StalledChannel, AReceiveRefusesALineSentAfterItsDeadline) { Expect(kCases[3]); }

INSTANTIATE_TEST_SUITE_P(ScriptChannels, StalledChannel, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<Link>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
