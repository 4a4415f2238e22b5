// A host stall during a RECEIVE on a script's TCP or COM channel: the peer's
// line is in the kernel, and the host stopped before its receiver took it,
// so the reader wakes past its deadline first. A wait that runs out first
// takes what reached the host. Beside it: the line read by a host that ran
// (control), a peer that sent nothing (times out before a late peer would
// speak) and a peer that speaks only after the read's deadline passed (its
// line is refused). The stall is the receiver
// held before its take until the reader's wait ran out.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "Peers.h"
#include "RingChannel.h"
#include "ScopedSeam.h"
#include "SettingsFolder.h"
#include "channels/ChannelResults.h"
#include "channels/ComPort.h"
#include "channels/EolMode.h"
#include "channels/Tcp.h"
#include "platform/Event.h"

namespace calvex::test {
namespace {

constexpr char kStallFailed[] = "a host stall failed a channel's receive whose line had reached the host";
constexpr char kTookLateLine[] = "a receive took a line the peer sent after its deadline";
constexpr uint32_t kReadWaitMs = 20;      // the receive's own deadline, which the stall passed
constexpr uint32_t kHangGuardMs = 10000;  // only a broken channel meets it
// A late peer speaks this long after the read's deadline, by its own clock,
// unless the read has ended by then: within the grace a stalled host's
// bytes have (half a second), which a read with nothing on the way at its
// deadline does not wait out.
constexpr uint32_t kLatePeerMs = 250;

enum class When { InTime, HeldByTheStall, PeerSilent, AfterTheDeadline };

struct Case {
    const char* what;
    When when;
    int32_t result;
    const char* line;
};

const Case kCases[] = {
    {"control: the host ran, and the line came within the read's wait", When::InTime, channel::kOk, "hello"},
    {"the line waits in the kernel of a host that stalled", When::HeldByTheStall, channel::kOk, "hello"},
    {"control: the peer sent nothing", When::PeerSilent, channel::kTimeout, ""},
    {"the peer speaks only after the read's deadline", When::AfterTheDeadline, channel::kTimeout, ""},
};

// One open channel and its peer.
class Peer {
public:
    virtual ~Peer() = default;
    virtual TPortCommunication& Channel() = 0;
    virtual void Say(const std::string& bytes) = 0;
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

class StalledChannel : public ::testing::TestWithParam<Link> {
protected:
    // The receiver is held once bytes woke it, until a reader's wait ran out.
    TReceiverStall Stall() {
        return {.beforeTake =
                    [this] {
                        held.Set();
                        if (stalled) resumed.Wait(kHangGuardMs);
                    },
                .ranOut =
                    [this] {
                        resumed.Set();
                        ranOut.Set();
                    }};
    }

    // Speaks once the read's deadline passed, when the read has not ended
    // `kLatePeerMs` later.
    std::thread LatePeer(Peer& peer) {
        return std::thread([this, &peer] {
            if (!ranOut.Wait(kHangGuardMs)) return;
            if (!readEnded.Wait(kLatePeerMs)) peer.Say("late\r\n");
        });
    }

    void Expect(const Case& c) {
        SCOPED_TRACE(c.what);
        held.Reset();
        resumed.Reset();
        ranOut.Reset();
        readEnded.Reset();
        stalled = c.when == When::HeldByTheStall;
        {
            testsupport::ScopedSeam<TReceiverStall> seam{ReceiverStall(), Stall()};
            const std::unique_ptr<Peer> peer = GetParam().open();
            if (c.when == When::InTime || c.when == When::HeldByTheStall) {
                peer->Say("hello\r\n");
                ASSERT_TRUE(held.Wait(kHangGuardMs)) << "the receiver was not woken by the line";
            }
            std::thread late = c.when == When::AfterTheDeadline ? LatePeer(*peer) : std::thread();
            const uint32_t wait = c.when == When::InTime ? kHangGuardMs : kReadWaitMs;
            const auto begun = std::chrono::steady_clock::now();
            const ReadOutcome read = ReadFrom(peer->Channel(), wait, 64, 0);
            const auto took = std::chrono::steady_clock::now() - begun;
            readEnded.Set();
            if (late.joinable()) late.join();
            const char* failed = c.when == When::AfterTheDeadline ? kTookLateLine : kStallFailed;
            EXPECT_EQ(c.result, read.result) << failed;
            EXPECT_EQ(c.line, std::string(read.bytes.begin(), read.bytes.end())) << failed;
            if (c.when == When::PeerSilent)
                EXPECT_LT(took, std::chrono::milliseconds(kReadWaitMs + kLatePeerMs))
                    << "a receive with nothing on the way waited out the grace for a stalled host's bytes";
            resumed.Set();  // a receiver still held goes on, so the channel closes
        }
    }

    platform::Event held{true, false};
    platform::Event resumed{true, false};
    platform::Event ranOut{true, false};
    platform::Event readEnded{true, false};
    bool stalled = false;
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
