/*
 * Opens a board link over TCP with no send delay. A connection that is made is wrapped in a
 * descriptor transport. Every failed result returns null and fills `error` with one of the link's
 * message numbers and its text.
 */
#include "link/FdTransport.h"
#include "link/LinkStrings.h"
#include "link/TransportFactory.h"
#include "platform/TcpConnect.h"

namespace calvex {

namespace {

// Fills the host and the connect's error number into a TCP text's two slots.
OpenError Failure(LinkText code, const std::string& host, int number) {
    return {code, LinkStrings().Format(code, host.c_str(), number)};
}

}  // namespace

std::unique_ptr<TLinkTransport> OpenTcpTransport(const std::string& host, int port, int timeoutMs, OpenError& error,
                                                 int abortFd, int writeStallMs) {
    // Packets are small request/reply exchanges: do not hold them back.
    const platform::TcpConnection connection =
        platform::TcpConnect(host, port, timeoutMs, {.abortFd = abortFd, .noDelay = true});
    switch (connection.result) {
    case platform::TcpConnectResult::Connected:
        return std::make_unique<TFdTransport>(connection.fd, true, writeStallMs);
    case platform::TcpConnectResult::UnknownHost:
        // The resolve text has only the host slot, so no error number is passed.
        error = {LinkText::kResolveHost, LinkStrings().Format(LinkText::kResolveHost, host.c_str())};
        break;
    case platform::TcpConnectResult::NoSocket:
        error = Failure(LinkText::kTcpCreateSocket, host, connection.error);
        break;
    case platform::TcpConnectResult::InvalidPort:
    case platform::TcpConnectResult::Failed:
    case platform::TcpConnectResult::TimedOut:
    // A bad port, a failed connect, a time-out and an abort all share this text; only
    // connection.error differs between them.
    case platform::TcpConnectResult::Aborted: error = Failure(LinkText::kTcpConnect, host, connection.error); break;
    }
    return nullptr;
}

}  // namespace calvex
