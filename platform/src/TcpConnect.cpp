/*
 * Opens an IPv4 TCP connection to a named host, with an optional timeout and an optional
 * descriptor that aborts the wait. The host resolves to its first IPv4 address and a nonblocking
 * socket starts the connect. A connect still in progress is polled until it is writable, aborted
 * or out of time, and its outcome is read from SO_ERROR. Each failure returns fd -1 with a result
 * code and an errno value, closing the socket if one was made. A connected socket stays
 * nonblocking and close-on-exec.
 */
#include "platform/TcpConnect.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Only the first IPv4 result is used, and an empty host fails before any lookup. The port is set
// afterwards because no service name goes to getaddrinfo.
bool Resolve(const std::string& host, int port, sockaddr_in& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    freeaddrinfo(found);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return true;
}

// What is left of the wait until `deadline`, rounded up so the wait is never
// shorter than asked; -1 without a limit.
int RemainingMs(bool limited, Clock::time_point deadline) {
    if (!limited) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for a connect in progress on `fd` to end. A signal does not restart
// the wait's time: the deadline holds.
TcpConnection AwaitConnect(int fd, int timeoutMs, int abortFd) {
    // A negative timeout waits without limit, while zero polls once without waiting.
    const bool limited = timeoutMs >= 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
    pollfd fds[2] = {{fd, POLLOUT, 0}, {abortFd, POLLIN, 0}};
    const nfds_t count = abortFd >= 0 ? 2 : 1;
    int ready;
    // Each retry after EINTR asks RemainingMs again. With 1000 ms and a signal at 400 ms, the next
    // poll waits about 600 ms.
    while ((ready = poll(fds, count, RemainingMs(limited, deadline))) < 0 && errno == EINTR) {}
    if (ready < 0) return {TcpConnectResult::Failed, -1, errno};
    // Checked before the timeout and before the connect's own result, so an abort that arrives
    // along with writability still reports Aborted. Any revents counts, hang-up and error
    // included.
    if (count == 2 && fds[1].revents != 0) return {TcpConnectResult::Aborted, -1, 0};
    if (ready == 0) return {TcpConnectResult::TimedOut, -1, ETIMEDOUT};
    int failure = 0;
    socklen_t size = sizeof failure;
    // When getsockopt itself fails, its errno is reported as the failure.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) failure = errno;
    if (failure != 0) return {TcpConnectResult::Failed, -1, failure};
    return {TcpConnectResult::Connected, fd, 0};
}

}  // namespace

TcpConnection TcpConnect(const std::string& host, int port, int timeoutMs, const TcpConnectOptions& options) {
    // A port the header cannot carry would reach another peer's port.
    if (port < kLowestTcpPort || port > kHighestTcpPort) return {TcpConnectResult::InvalidPort, -1, EINVAL};
    sockaddr_in address{};
    if (!Resolve(host, port, address)) return {TcpConnectResult::UnknownHost, -1, 0};
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return {TcpConnectResult::NoSocket, -1, errno};
    TcpConnection connection{TcpConnectResult::Connected, fd, 0};
    // A connect that succeeds at once skips the poll and keeps the Connected result.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        connection = errno == EINPROGRESS ? AwaitConnect(fd, timeoutMs, options.abortFd)
                                          : TcpConnection{TcpConnectResult::Failed, -1, errno};
    if (connection.result != TcpConnectResult::Connected) {
        close(fd);
        return connection;
    }
    if (options.noDelay) {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return connection;
}

}  // namespace platform
