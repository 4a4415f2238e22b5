// A write to a peer that takes nothing gives up after its stall bound
// instead of blocking its writer (the scheduler, and with it the run's end)
// for good; the frames written whole before it reach the peer once it reads
// again, the torn one is dropped, and the link goes on. Each kind of link
// beside its control, a peer that reads.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "LinkTestSupport.h"
#include "SimBoard.h"
#include "link/PacketCom.h"
#include "platform/Event.h"
#include "platform/Text.h"

using calvex::TPacketCom;
using linktest::Bytes;
using linktest::PacketCollector;

namespace {

constexpr int kStallMs = 100;           // the bound this test gives the link's writes
constexpr int kGuardMs = 60000;         // against a write that never returns
constexpr size_t kPacketSize = 200;     // a frame of a little over that
constexpr size_t kMostFrames = 200000;  // far beyond what any link buffers
constexpr int kBoardBaud = 76800;

struct PeerCase {
    const char* name;
    bool tcp;
    bool deaf;
    size_t frames;  // written to a reading peer: fewer than its link buffers
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

class WriteStall : public testing::TestWithParam<PeerCase> {
protected:
    bool Open() {
        if (GetParam().tcp) {
            calvex::Transports().openTcp = [](const std::string& host, int port, int abortFd,
                                              calvex::OpenError& error) {
                return calvex::OpenTcpTransport(host, port, calvex::kTcpConnectTimeoutMs, error, abortFd, kStallMs);
            };
            return link.OpenTcp(u"127.0.0.1", board.ListenTcp());
        }
        calvex::Transports().openSerial = [](const std::string& path, int baud, calvex::OpenError& error) {
            return calvex::OpenSerialTransport(path, baud, error, kStallMs);
        };
        return link.OpenComPort(platform::ToUtf16(board.OpenPty()), kBoardBaud);
    }
    static Bytes Numbered(size_t n) {
        Bytes packet(kPacketSize, static_cast<uint8_t>(n));
        packet[0] = static_cast<uint8_t>(n >> 8);
        return packet;
    }
    // Writes up to `count` frames on a thread of its own; the index of the
    // first write that failed, if one did. Fails the test when the writes
    // never end.
    std::optional<size_t> WriteFrames(size_t count) {
        std::atomic<size_t> failedAt{count};
        platform::Event done{true, false};
        std::thread writer([&] {
            for (size_t n = 0; n < count; ++n) {
                const Bytes packet = Numbered(n);
                if (!link.WritePacket(packet.data(), packet.size())) {
                    failedAt = n;
                    break;
                }
            }
            done.Set();
        });
        const bool ended = done.Wait(kGuardMs);
        if (!ended) link.BeginClose();  // wakes the write, so that the thread ends
        writer.join();
        EXPECT_TRUE(ended) << "a write hangs on a peer that takes nothing";
        if (failedAt.load() == count) return std::nullopt;
        return failedAt.load();
    }

    linktest::TransportsGuard transports;
    qtxsim::SimBoard board;
    PacketCollector got;
    TPacketCom link{false, &PacketCollector::OnPacket, &got};
};

TEST_P(WriteStall, AWriteGivesUpOnAPeerThatTakesNothingAndTheLinkGoesOn) {
    const PeerCase& c = GetParam();
    ASSERT_TRUE(Open());
    board.SetDeaf(c.deaf);
    const std::optional<size_t> failedAt = WriteFrames(c.deaf ? kMostFrames : c.frames);
    if (HasFailure()) return;
    if (c.deaf) {
        ASSERT_TRUE(failedAt) << "every write of " << kMostFrames << " frames went out to a peer that reads nothing";
    } else {
        ASSERT_FALSE(failedAt) << "write " << *failedAt << " failed though the peer reads";
    }
    const size_t whole = failedAt.value_or(c.frames);
    board.SetDeaf(false);
    // What the link holds drains first: a write behind it may wait that long.
    ASSERT_TRUE(board.WaitForPackets(whole, kGuardMs)) << "frames written whole never reached the peer";
    const Bytes marker{0x42, 0x0F, 0x04};
    ASSERT_TRUE(link.WritePacket(marker.data(), marker.size())) << "the link did not go on";
    ASSERT_TRUE(board.WaitForPackets(whole + 1, kGuardMs)) << "the write after the stall never reached the peer";
    const auto received = board.Received();
    ASSERT_EQ(whole + 1, received.size()) << "a torn frame reached the peer as a packet";
    for (size_t n = 0; n < whole; ++n) ASSERT_EQ(Numbered(n), received[n].bytes) << "frame " << n;
    EXPECT_EQ(marker, received.back().bytes);
}

INSTANTIATE_TEST_SUITE_P(Peers, WriteStall,
                         testing::Values(PeerCase{"DeafSerialPeer", false, true, 0},
                                         PeerCase{"ReadingSerialPeer", false, false, 20},
                                         PeerCase{"DeafTcpPeer", true, true, 0},
                                         PeerCase{"ReadingTcpPeer", true, false, 2000}),
                         [](const testing::TestParamInfo<PeerCase>& info) { return std::string(info.param.name); });

}  // namespace
