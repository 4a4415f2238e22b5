/*
 * Exercises the TCP channel against a local EchoServer. The tests cover opening a connection,
 * sending a line and reading its echo through ReadFrom, and the codes Open returns when no socket
 * or no connection can be made. They also check how Abort and a peer that closes end a pending
 * read, and how a closed peer ends a send. Each test builds its own server and channel, so nothing
 * is shared between tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Peers.h"
#include "RingChannel.h"
#include "channels/ChannelResults.h"
#include "channels/EolMode.h"
#include "channels/Tcp.h"

namespace calvex::test {
namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::ElementsAre;

// Sends the bytes of `text` with no trailing zero, its length narrowed to the int32_t the channel
// takes.
int32_t SendText(TPortCommunication& channel, const std::string& text) {
    return channel.Send(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
}

// Rebuilds a string from the bytes a read returned, so expectations can compare plain text.
std::string Text(const ReadOutcome& outcome) { return {outcome.bytes.begin(), outcome.bytes.end()}; }

TEST(TcpChannel, ALineGoesOutAndItsEchoComesBack) {
    EchoServer server;
    TTcp tcp;
    ASSERT_EQ(channel::kOk, tcp.Open("127.0.0.1", server.Port(), kEolCrLf));
    ASSERT_EQ(channel::kOk, SendText(tcp, "PING"));
    const ReadOutcome echo = ReadFrom(tcp, 2000, 64, 0);
    EXPECT_EQ(channel::kOk, echo.result);
    // The read gives back exactly the sent text, so no CR or LF from the kEolCrLf mode shows in
    // what it returns.
    EXPECT_EQ("PING", Text(echo));
}

TEST(TcpChannel, OpenFailuresAreTheirCodes) {
    TTcp unresolved;
    // An empty host gives kTcpNoSocket, not a connect failure.
    EXPECT_EQ(channel::kTcpNoSocket, unresolved.Open("", 1, kEolNone));
    int port = 0;
    {
        // The server is destroyed at the end of this block, so the later connect to its port is
        // expected to be refused.
        EchoServer gone;  // a port that was just free
        port = gone.Port();
    }
    TTcp refused;
    EXPECT_EQ(channel::kTcpConnectFailed, refused.Open("127.0.0.1", port, kEolNone));
}

TEST(TcpChannel, AnAbortBeforeTheConnectEndsIt) {
    EchoServer server;
    TTcp tcp;
    // An Abort issued before Open is remembered: Open returns kAborted although the server is
    // listening.
    tcp.Abort();
    EXPECT_EQ(channel::kAborted, tcp.Open("127.0.0.1", server.Port(), kEolNone));
}

TEST(TcpChannel, AClosedPeerFailsTheSendWithoutKillingTheProcess) {
    EchoServer server;
    TTcp tcp;
    ASSERT_EQ(channel::kOk, tcp.Open("localhost", server.Port(), kEolLf));
    // The first server event is the connection and the second is its close, so the sends below
    // meet a peer that has gone.
    ASSERT_TRUE(server.WaitEvents(1, 2000));
    server.CloseClients();
    ASSERT_TRUE(server.WaitEvents(2, 2000));
    // The first send may still be taken by the kernel; the reset peer then
    // refuses the next ones. Without MSG_NOSIGNAL this would end the process.
    int32_t result = channel::kOk;
    // At most 50 sends of 1024 bytes; the loop stops at the first result that is not kOk, and that
    // result is the one checked.
    for (int i = 0; i < 50 && result == channel::kOk; ++i) result = SendText(tcp, std::string(1024, 'x'));
    EXPECT_EQ(channel::kTcpSendFailed, result);
}

TEST(TcpChannel, APeerThatEndsWakesAReaderWaitingWithoutLimit) {
    EchoServer server;
    server.Mute();
    TTcp tcp;
    ASSERT_EQ(channel::kOk, tcp.Open("127.0.0.1", server.Port(), kEolCr));
    // A second thread closes the connection once the server has seen it, while this thread reads
    // with a zero first argument; that close must end the read with kTimeout.
    std::thread closer([&] {
        ASSERT_TRUE(server.WaitEvents(1, 2000));
        server.CloseClients();
    });
    const ReadOutcome outcome = ReadFrom(tcp, 0, 64, 0);
    closer.join();
    EXPECT_EQ(channel::kTimeout, outcome.result);
}

TEST(TcpChannel, AbortEndsTheReaderAndTheReceiver) {
    EchoServer server;
    TTcp tcp;
    ASSERT_EQ(channel::kOk, tcp.Open("127.0.0.1", server.Port(), kEolCr));
    // The abort races the read and may land before or during its wait; either way the read must
    // end with kAborted.
    std::thread aborter([&] { tcp.Abort(); });
    const ReadOutcome outcome = ReadFrom(tcp, 0, 64, 0);
    aborter.join();
    EXPECT_EQ(channel::kAborted, outcome.result);
    tcp.Close();  // joins the receiver, which the abort has ended
    // The connection itself stays until the channel is deleted.
    ASSERT_TRUE(server.WaitEvents(1, 2000));
    // Exactly one event, so neither the abort nor Close made the server see the connection end.
    EXPECT_THAT(server.Events(), ElementsAre("open 1"));
}

}  // namespace
}  // namespace calvex::test
