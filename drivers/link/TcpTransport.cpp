#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "link/FdTransport.h"
#include "link/LinkStrings.h"
#include "link/TransportFactory.h"

namespace calvex {

namespace {

OpenError Failure(LinkText code, const std::string& host, int number) {
    return {code, LinkStrings().Format(code, host.c_str(), number)};
}

// Non-blocking connect bounded by `timeoutMs`; 0 or the errno of the failure.
int Connect(int fd, const sockaddr* address, socklen_t length, int timeoutMs) {
    if (connect(fd, address, length) == 0) return 0;
    if (errno != EINPROGRESS) return errno;
    pollfd p{fd, POLLOUT, 0};
    int r;
    do {
        r = poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return ETIMEDOUT;
    if (r < 0) return errno;
    int result = 0;
    socklen_t size = sizeof result;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0) return errno;
    return result;
}

}  // namespace

std::unique_ptr<TLinkTransport> OpenTcpTransport(const std::string& host, int port, int timeoutMs, OpenError& error) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        error = {LinkText::kResolveHost, LinkStrings().Format(LinkText::kResolveHost, host.c_str())};
        return nullptr;
    }
    sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    freeaddrinfo(found);
    address.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        error = Failure(LinkText::kTcpCreateSocket, host, errno);
        return nullptr;
    }
    if (const int failure = Connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address, timeoutMs)) {
        close(fd);
        error = Failure(LinkText::kTcpConnect, host, failure);
        return nullptr;
    }
    // Packets are small request/reply exchanges: do not hold them back.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return std::make_unique<TFdTransport>(fd, true);
}

}  // namespace calvex
