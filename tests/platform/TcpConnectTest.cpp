// Connections to peers on 127.0.0.1 only: a listener, a port bound by no
// listener, and a listener whose accept queue is full, which drops every
// further connection request unanswered, as a host that does not answer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/TcpConnect.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::TcpConnectResult;

constexpr int kSilentTimeoutMs = 300;
constexpr int kLongTimeoutMs = 10000;

// A socket bound to a free loopback port; listening with `backlog` when
// given one.
class LoopbackPort {
public:
    explicit LoopbackPort(int backlog = -1) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            (backlog >= 0 && listen(fd_, backlog) != 0))
            ADD_FAILURE() << "no loopback port";
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackPort() { close(fd_); }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    int Port() const { return port_; }
    // True once a connection waits in the accept queue.
    bool ConnectionQueued(int ms) const {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, ms) == 1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A listener that answers nobody: its accept queue (room for one) is
// filled by a first connection that is never accepted. Where the system
// sends no SYN cookies, a listener without room drops even that one.
class SilentPeer {
public:
    SilentPeer() : listener_(0) {
        filler_ = platform::TcpConnect("127.0.0.1", listener_.Port(), kSilentTimeoutMs);
        if (filler_.result == TcpConnectResult::Connected)
            EXPECT_TRUE(listener_.ConnectionQueued(kLongTimeoutMs)) << "the filling connection is queued";
        else
            EXPECT_EQ(filler_.result, TcpConnectResult::TimedOut);
    }
    ~SilentPeer() {
        if (filler_.fd >= 0) close(filler_.fd);
    }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    int Port() const { return listener_.Port(); }

private:
    LoopbackPort listener_;
    platform::TcpConnection filler_;
};

int Elapsed(Clock::time_point start) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(TcpConnect, AListenerIsReachedWithANonBlockingSocket) {
    LoopbackPort listener(1);
    const platform::TcpConnection connection =
        platform::TcpConnect("127.0.0.1", listener.Port(), kLongTimeoutMs, {.noDelay = true});
    ASSERT_EQ(connection.result, TcpConnectResult::Connected);
    EXPECT_EQ(connection.error, 0);
    EXPECT_TRUE(listener.ConnectionQueued(kLongTimeoutMs));
    EXPECT_TRUE(fcntl(connection.fd, F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(fcntl(connection.fd, F_GETFD) & FD_CLOEXEC);
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    ASSERT_EQ(getsockopt(connection.fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    EXPECT_NE(noDelay, 0);
    close(connection.fd);
}

// A port the header cannot carry is refused before anything is tried: cut
// to 16 bits it would reach the listener's port, or another one.
TEST(TcpConnect, APortOutsideItsSixteenBitsIsRefused) {
    LoopbackPort listener(4);
    const struct {
        const char* what;
        int port;
        TcpConnectResult result;
    } cases[] = {
        {"2^16 above it", listener.Port() + 65536, TcpConnectResult::InvalidPort},
        {"2^16 below it", listener.Port() - 65536, TcpConnectResult::InvalidPort},
        {"0", 0, TcpConnectResult::InvalidPort},
        {"65536", 65536, TcpConnectResult::InvalidPort},
        {"-1", -1, TcpConnectResult::InvalidPort},
        // Last: its connection stays queued.
        {"the listener's port", listener.Port(), TcpConnectResult::Connected},
    };
    for (const auto& c : cases) {
        const platform::TcpConnection connection = platform::TcpConnect("127.0.0.1", c.port, kLongTimeoutMs);
        EXPECT_EQ(connection.result, c.result) << c.what;
        if (connection.fd >= 0) close(connection.fd);
        EXPECT_EQ(listener.ConnectionQueued(0), c.result == TcpConnectResult::Connected) << c.what;
        if (c.result == TcpConnectResult::InvalidPort) {
            EXPECT_EQ(connection.error, EINVAL) << c.what;
        }
    }
}

TEST(TcpConnect, APortWithoutAListenerIsRefusedAtOnce) {
    LoopbackPort bound;  // bound, so no one else listens there meanwhile
    const auto start = Clock::now();
    const platform::TcpConnection connection = platform::TcpConnect("127.0.0.1", bound.Port(), kLongTimeoutMs);
    EXPECT_LT(Elapsed(start), kLongTimeoutMs) << "no wait for the time-out";
    EXPECT_EQ(connection.result, TcpConnectResult::Failed);
    EXPECT_EQ(connection.error, ECONNREFUSED);
    EXPECT_EQ(connection.fd, -1);
}

TEST(TcpConnect, ASilentPeerTimesOutAfterTheGivenTime) {
    SilentPeer peer;
    const auto start = Clock::now();
    const platform::TcpConnection connection = platform::TcpConnect("127.0.0.1", peer.Port(), kSilentTimeoutMs);
    const int elapsed = Elapsed(start);
    EXPECT_EQ(connection.result, TcpConnectResult::TimedOut);
    EXPECT_EQ(connection.error, ETIMEDOUT);
    EXPECT_EQ(connection.fd, -1);
    EXPECT_GE(elapsed, kSilentTimeoutMs);
    EXPECT_LT(elapsed, kLongTimeoutMs);
}

TEST(TcpConnect, AnAbortEndsTheWait) {
    SilentPeer peer;
    const int abort = eventfd(0, EFD_CLOEXEC);
    std::thread aborter([abort] {
        const uint64_t one = 1;
        EXPECT_EQ(write(abort, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    });
    const auto start = Clock::now();
    const platform::TcpConnection connection =
        platform::TcpConnect("127.0.0.1", peer.Port(), kLongTimeoutMs, {.abortFd = abort});
    EXPECT_LT(Elapsed(start), kLongTimeoutMs);
    aborter.join();
    EXPECT_EQ(connection.result, TcpConnectResult::Aborted);
    EXPECT_EQ(connection.fd, -1);
    close(abort);
}

TEST(TcpConnect, AnEmptyHostIsUnknown) {
    const platform::TcpConnection connection = platform::TcpConnect("", 1, kLongTimeoutMs);
    EXPECT_EQ(connection.result, TcpConnectResult::UnknownHost);
    EXPECT_EQ(connection.fd, -1);
}

}  // namespace
