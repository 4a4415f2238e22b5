#include "channels/Tcp.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "channels/ChannelResults.h"

namespace calvex {

namespace {

bool Resolve(const std::string& host, int32_t port, sockaddr_in& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::freeaddrinfo(found);
    address.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
    return true;
}

}  // namespace

TTcp::TTcp(int32_t ringSize) : TPortCommunication(ringSize) {}

TTcp::~TTcp() {
    Close();
    if (socket_ >= 0) ::close(socket_);
}

int32_t TTcp::Open(const std::string& host, int32_t port, int32_t eolMode) {
    host_ = host;
    port_ = port;
    sockaddr_in address{};
    if (!Resolve(host, port, address)) return channel::kTcpNoSocket;
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket_ < 0) return channel::kTcpNoSocket;
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) return channel::kTcpConnectFailed;
        const TFdWait ready = WaitFd(socket_, POLLOUT, kConnectTimeoutMs);
        if (ready == kAbortSeen) return channel::kAborted;
        int failure = 0;
        socklen_t size = sizeof failure;
        if (ready != kReady || ::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &failure, &size) != 0 || failure != 0)
            return channel::kTcpConnectFailed;
    }
    const int on = 1;
    ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    SetEolMode(eolMode);
    StartReceiver("TCP Receiver", [this] { Receive(); });
    return channel::kOk;
}

// Ends on the peer's end of stream, a failure, an abort or Close.
void TTcp::Receive() {
    uint8_t chunk[256];
    while (WaitFd(socket_, POLLIN, -1) == kReady) {
        const ssize_t n = ::recv(socket_, chunk, sizeof chunk, 0);
        if (n > 0) PutBytes({chunk, static_cast<size_t>(n)});
        else if (n == 0 || (errno != EINTR && errno != EAGAIN)) return;
    }
}

int32_t TTcp::Send(const uint8_t* data, int32_t length) {
    const std::vector<uint8_t> bytes = Outgoing(data, length);
    if (bytes.empty()) return channel::kOk;
    if (socket_ < 0) return channel::kTcpSendFailed;
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A full send buffer waits for room, as long as the channel lives.
            if (WaitFd(socket_, POLLOUT, -1) != kReady) return channel::kTcpSendFailed;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return channel::kTcpSendFailed;
        }
    }
    return channel::kOk;
}

}  // namespace calvex
