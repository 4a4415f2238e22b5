/*
 * Connects a TCP socket with an abort descriptor, then starts a receiver thread that reads the
 * socket into the base class's stream. Sending goes through the base class's Outgoing, which
 * yields the bytes to write, and then loops over partial writes on the caller's thread. Connection
 * failures are mapped to channel result codes, and socket_ stays -1 unless the connect succeeds.
 */
#include "channels/Tcp.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "channels/ChannelResults.h"
#include "platform/TcpConnect.h"

namespace calvex {

TTcp::TTcp(int32_t ringSize) : TPortCommunication(ringSize) {}

TTcp::~TTcp() {
    Close();
    // The descriptor is released here only after the base class's Close, and only if a connection
    // was made.
    if (socket_ >= 0) ::close(socket_);
}

int32_t TTcp::Open(const std::string& host, int32_t port, int32_t eolMode) {
    host_ = host;
    port_ = port;
    const platform::TcpConnection connection =
        platform::TcpConnect(host, port, kConnectTimeoutMs, {.abortFd = AbortFd(), .noDelay = true});
    switch (connection.result) {
    case platform::TcpConnectResult::Connected: break;
    case platform::TcpConnectResult::InvalidPort: return channel::kBadValue;
    case platform::TcpConnectResult::UnknownHost:
    // An unknown host reports the same code as a failure to create a socket.
    case platform::TcpConnectResult::NoSocket: return channel::kTcpNoSocket;
    case platform::TcpConnectResult::Failed:
    case platform::TcpConnectResult::TimedOut: return channel::kTcpConnectFailed;
    case platform::TcpConnectResult::Aborted: return channel::kAborted;
    }
    // The fd is kept only on Connected, because every other case has already returned.
    socket_ = connection.fd;
    SetEolMode(eolMode);
    StartReceiver("TCP Receiver", [this] { Receive(); });
    return channel::kOk;
}

// Ends on the peer's end of stream, a failure, an abort or Close.
void TTcp::Receive() {
    ReceiveFrom(socket_, [this](uint8_t* buffer, size_t capacity) { return ::recv(socket_, buffer, capacity, 0); });
}

int32_t TTcp::Send(const uint8_t* data, int32_t length) {
    const std::vector<uint8_t> bytes = Outgoing(data, length);
    if (bytes.empty()) return channel::kOk;
    if (socket_ < 0) return channel::kTcpSendFailed;
    size_t sent = 0;
    while (sent < bytes.size()) {
        // With MSG_NOSIGNAL, a closed peer makes send fail with an error instead of raising
        // SIGPIPE.
        const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A full send buffer waits for room, as long as the channel lives.
            if (WaitFd(socket_, POLLOUT, -1) != kReady) return channel::kTcpSendFailed;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A zero return or any other error ends the send as a failure, with bytes possibly
            // already sent.
            return channel::kTcpSendFailed;
        }
    }
    return channel::kOk;
}

}  // namespace calvex
