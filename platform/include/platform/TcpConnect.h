/*
 * TCP connections with a bounded connect.
 *
 * Every TCP client of the suite (the board link, the script TCP channel,
 * the controller configuration exchange, the boot loader through the board
 * link) connects here, so a host that does not answer costs each of them
 * the same: at most the time-out its caller gives, never the system's own
 * minutes of SYN retries.
 *
 * Addresses: IPv4 only. The host is a name or a dotted address, resolved
 * with getaddrinfo(); the first address found is used. A port outside
 * 1..65535 is refused before anything is resolved or sent.
 *
 * Descriptors: a connected socket is non-blocking and close-on-exec, and
 * belongs to the caller, who closes it with close(). On every failure the
 * socket made for the attempt is closed before the call returns.
 *
 * Aborts: a caller that must be able to end the wait (the script channel,
 * whose abort ends everything the channel waits on) passes a descriptor
 * that becomes readable on the abort, such as an eventfd. It is only
 * polled, never read, so a level-triggered abort stays visible to the
 * caller's other waits.
 *
 * Threads: any thread; the call blocks the calling thread for at most the
 * name resolution plus the time-out.
 */
#pragma once

#include <string>

namespace platform {

inline constexpr int kLowestTcpPort = 1;
inline constexpr int kHighestTcpPort = 65535;

// How a connection attempt ended.
enum class TcpConnectResult {
    // `fd` is a connected socket.
    Connected,
    // The port is outside kLowestTcpPort..kHighestTcpPort: nothing was tried.
    InvalidPort,
    // The host is empty or its name does not resolve to an IPv4 address.
    UnknownHost,
    // No socket could be made (`error` says why).
    NoSocket,
    // The peer refused, or the network reported a failure (`error` says which).
    Failed,
    // No answer within the time-out (`error` is ETIMEDOUT).
    TimedOut,
    // The abort descriptor became readable first.
    Aborted,
};

struct TcpConnectOptions {
    // A descriptor that is readable once the attempt must end, or -1.
    int abortFd = -1;
    // Sets TCP_NODELAY on the connected socket, for links of small
    // request and reply packets that must not be held back.
    bool noDelay = false;
};

struct TcpConnection {
    TcpConnectResult result = TcpConnectResult::UnknownHost;
    // The connected socket when `result` is Connected, else -1.
    int fd = -1;
    // The errno of a NoSocket, Failed or TimedOut attempt, EINVAL for an
    // InvalidPort, else 0.
    int error = 0;
};

/*
 * Connects to `host`:`port` without blocking longer than the options allow.
 *
 * @param host       the peer's name or dotted IPv4 address.
 * @param port       the peer's TCP port, 1..65535.
 * @param timeoutMs  the longest wait for the peer's answer, in
 *                   milliseconds; negative waits without a limit.
 * @param options    abort descriptor and socket options.
 * @return the outcome; a Connected outcome's socket belongs to the caller.
 *
 * A connection that the kernel completes at once is Connected without a
 * wait. While waiting, an abort wins over a completed connection: the
 * attempt then ends Aborted and the socket is closed.
 */
TcpConnection TcpConnect(const std::string& host, int port, int timeoutMs, const TcpConnectOptions& options = {});

}  // namespace platform
