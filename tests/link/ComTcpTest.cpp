/*
 * Tests the TCP side of the packet link against a simulated board listening on loopback: round
 * trips, empty and concurrent writes, a silent or closing peer, failed reconnects, teardown, the
 * thread bytes arrive on, and open failures. The TcpLink fixture starts the board listening before
 * the link is built, so each test only calls Open. Packets the link decodes land in the
 * PacketCollector, while the board records what reached it. RecordingErrorBoxes captures error
 * boxes for the fixture's lifetime, so tests can assert that none or exactly one was shown.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "LinkTestSupport.h"
#include "Recorder.h"
#include "SimBoard.h"
#include "link/PacketCom.h"
#include "platform/Text.h"
#include "platform/Thread.h"

using calvex::TCom;
using calvex::TPacketCom;
using linktest::Bytes;
using linktest::Eventually;
using linktest::PacketCollector;
using linktest::RecordingErrorBoxes;

namespace {

class TcpLink : public testing::Test {
protected:
    // Members initialize in declaration order, so board exists before ListenTcp is called for
    // port. boxes is built before link and destroyed after it, so a box shown while the link tears
    // down is still recorded.
    TcpLink() : port(board.ListenTcp()), link(false, &PacketCollector::OnPacket, &got) {}

    bool Open() { return link.OpenTcp(u"127.0.0.1", port); }
    bool Send(const Bytes& packet) { return link.WritePacket(packet.data(), packet.size()); }

    qtxsim::SimBoard board;
    int port;
    PacketCollector got;
    RecordingErrorBoxes boxes;
    // Declared last, so it is destroyed first and its reader is joined before got, the target of
    // its callback, goes away.
    TPacketCom link;
};

const char* const kReaderName = "TCom Rx";

// Sums user and system CPU of the whole process in seconds; for example 1 s + 500000 µs user and
// 250000 µs system gives 1 + 0.75 = 1.75.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

TEST_F(TcpLink, RoundTripOverLoopback) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(Open());
    EXPECT_EQ(link.Kind(), TCom::KindTcp);
    const Bytes request{0x0F, 0x42, 0x05, 0x04};
    ASSERT_TRUE(Send(request));
    ASSERT_TRUE(got.WaitFor(1, 2000));
    // The packet that comes back is compared with the request, and the board must have seen it
    // over TCP rather than a serial path.
    EXPECT_EQ(got.Packets()[0], request);
    ASSERT_EQ(board.Received().size(), 1u);
    EXPECT_TRUE(board.Received()[0].overTcp);
}

TEST_F(TcpLink, ZeroLengthWriteIsTrueAndSendsNothing) {
    ASSERT_TRUE(Open());
    // An empty write reports success; the board's count of 1 afterwards shows it put nothing on
    // the wire.
    EXPECT_TRUE(link.Write(nullptr, 0));
    ASSERT_TRUE(Send({0x01}));
    ASSERT_TRUE(got.WaitFor(1, 2000));
    EXPECT_EQ(board.ReceivedCount(), 1u);
}

TEST_F(TcpLink, SilentPeerDeliversNothingAndKeepsTheLink) {
    ASSERT_TRUE(Open());
    board.SetSilent(true);
    ASSERT_TRUE(Send({0x01}));
    // Waiting on the board first proves the request arrived, so the short 200 ms wait that follows
    // tests only the missing reply.
    ASSERT_TRUE(board.WaitForPackets(1, 2000));
    EXPECT_FALSE(got.WaitFor(1, 200));
    EXPECT_TRUE(link.ReaderRunning());
    board.SetSilent(false);
    ASSERT_TRUE(Send({0x02}));
    ASSERT_TRUE(got.WaitFor(1, 2000));
    // Only the second packet is collected, so the request sent while silent is never answered
    // late.
    EXPECT_EQ(got.Packets(), (std::vector<Bytes>{{0x02}}));
}

TEST_F(TcpLink, WritersOnSeveralThreadsNeverInterleaveFrames) {
    ASSERT_TRUE(Open());
    constexpr int kThreads = 4, kPackets = 150;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            // Long packets full of escapes make every frame need several writes' worth of bytes.
            for (int i = 0; i < kPackets; ++i) Send(Bytes(200, static_cast<uint8_t>(t == 0 ? 0x0F : t)));
        });
    for (auto& w : writers) w.join();
    ASSERT_TRUE(board.WaitForPackets(kThreads * kPackets, 10000));
    for (const auto& packet : board.Received()) {
        ASSERT_EQ(packet.bytes.size(), 200u);
        // Every received packet must hold one thread's byte all through: all 200 bytes equal the
        // first, so no frame took bytes from another writer. 4 × 150 = 600 packets are expected.
        EXPECT_EQ(std::count(packet.bytes.begin(), packet.bytes.end(), packet.bytes[0]), 200);
    }
}

TEST_F(TcpLink, PeerThatClosesEndsTheReaderAndReconnectResumes) {
    ASSERT_TRUE(Open());
    ASSERT_TRUE(board.WaitForTcpConnections(1, 2000));
    // The measured span covers the close, the reader's exit and 200 ms of idling.
    const double cpuBefore = ProcessCpuSeconds();
    board.CloseConnections();
    ASSERT_TRUE(Eventually([&] { return !link.ReaderRunning(); }, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.15);  // nothing spins on the dead socket
    // Writing to the closed connection fails quietly (no SIGPIPE).
    bool lastWrite = true;
    // Only the last of five results is checked, so early writes may still report success.
    for (int i = 0; i < 5; ++i) lastWrite = Send({0x01});
    EXPECT_FALSE(lastWrite);

    ASSERT_TRUE(link.Reconnect());
    EXPECT_TRUE(link.ReaderRunning());
    ASSERT_TRUE(Send({0x77}));
    ASSERT_TRUE(got.WaitFor(1, 2000));
    EXPECT_EQ(got.Packets().back(), Bytes{0x77});
    // No box may appear anywhere in this test, including when the reader ends because the peer
    // closed.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(TcpLink, FailedReconnectsLeakNoThreadAndShowNothing) {
    ASSERT_TRUE(Open());
    ASSERT_TRUE(board.WaitForTcpConnections(1, 2000));
    // Listening stops before connections close, so every reconnect below is refused.
    board.StopListening();
    board.CloseConnections();
    ASSERT_TRUE(Eventually([&] { return !link.ReaderRunning(); }, 2000));
    EXPECT_FALSE(link.Reconnect());  // also joins the reader that ended
    // The baseline is taken after the first failed Reconnect has joined the ended reader. The next
    // five failures must leave the count unchanged.
    const int fds = linktest::OpenFdCount();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(link.Reconnect());
    // A joined thread can stay listed in /proc for a moment after the join.
    EXPECT_TRUE(Eventually([] { return linktest::ThreadsNamed(kReaderName) == 0; }, 1000));
    EXPECT_EQ(linktest::OpenFdCount(), fds);
    EXPECT_FALSE(Send({0x01}));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(TcpLink, DestroyingAnOpenLinkJoinsItsReaderPromptly) {
    const auto start = std::chrono::steady_clock::now();
    {
        TPacketCom other(false, nullptr, nullptr);
        ASSERT_TRUE(other.OpenTcp(u"127.0.0.1", port));
        // The fixture's own link is never opened here, so only the reader of other can carry the
        // name.
        EXPECT_TRUE(Eventually([] { return linktest::ThreadsNamed(kReaderName) == 1; }, 1000));  // named once running
    }
    // The whole open and destruction must finish within 500 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_TRUE(Eventually([] { return linktest::ThreadsNamed(kReaderName) == 0; }, 1000));
}

TEST(TcpReader, BytesArriveOnTheNamedReaderThread) {
    qtxsim::SimBoard board;
    testsupport::Recorder<std::string> threadNames;
    // Unlike TPacketCom, TCom takes a callback for each received byte.
    TCom link([&](uint8_t) { threadNames.Add(platform::ThreadName()); });
    ASSERT_TRUE(link.OpenTcp(u"127.0.0.1", board.ListenTcp()));
    ASSERT_TRUE(board.WaitForTcpConnections(1, 2000));
    board.SendPacket({0x01});
    ASSERT_TRUE(threadNames.WaitFor(1, 2000));
    EXPECT_EQ(threadNames.Items().front(), "TCom Rx");
}

TEST(TcpOpenFailure, RefusedConnectionShows41004WithHostAndError) {
    int closedPort;
    {
        qtxsim::SimBoard board;
        // The board is destroyed at the end of this block, so nothing listens on the port any more
        // and the connect is refused.
        closedPort = board.ListenTcp();
    }
    RecordingErrorBoxes boxes;
    TCom link(nullptr);
    EXPECT_FALSE(link.OpenTcp(u"127.0.0.1", closedPort));
    linktest::ExpectOpenFailureShown(link, boxes, 41004,
                                     "Cannot open Winsock for TCP connection to '127.0.0.1' (Error = 111)");
    EXPECT_FALSE(link.Reconnect());  // never opened: nothing to reconnect
}

TEST(TcpOpenFailure, EmptyHostShows41005) {
    RecordingErrorBoxes boxes;
    TCom link(nullptr);
    // An empty host fails at name resolution, before any connect is tried.
    EXPECT_FALSE(link.OpenTcp(u"", 64000));
    linktest::ExpectOpenFailureShown(link, boxes, 41005, "Cannot resolve host name ''");
}

TEST(TcpOpenFailure, ReconnectLeavesOtherKindsAlone) {
    qtxsim::SimBoard board;
    const std::string path = board.OpenPty();
    TCom link(nullptr);
    ASSERT_TRUE(link.OpenComPort(platform::ToUtf16(path), 76800));
    // Reconnect acts only on TCP links: a serial link keeps its kind and running reader.
    EXPECT_FALSE(link.Reconnect());
    EXPECT_EQ(link.Kind(), TCom::KindSerial);
    EXPECT_TRUE(link.ReaderRunning());
}
