// How a link opens its transport. The link asks the process's factory, so
// tests can put fakes in place of the devices; Default() holds the real
// openers.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "link/Transport.h"

namespace calvex {

struct TransportFactory {
    // `path`: a device path. Fills `error` (41001 or 41000) on failure.
    std::function<std::unique_ptr<TLinkTransport>(const std::string& path, int baud, OpenError& error)> openSerial;
    // `serialNumber`: of the FTDI converter. Fails silently.
    std::function<std::unique_ptr<TLinkTransport>(const std::string& serialNumber, int baud)> openUsb;
    // Fills `error` (41005, 41003 or 41004) on failure. The connect ends
    // early once `abortFd` (-1: none) is readable.
    std::function<std::unique_ptr<TLinkTransport>(const std::string& host, int port, int abortFd, OpenError& error)>
        openTcp;

    static TransportFactory Default();
};

// The factory the links use; tests assign to its members and restore
// Default() afterwards (with no link open).
TransportFactory& Transports();

// The real openers. `writeStallMs`: how long a write waits for the peer
// to take a byte before it fails.
std::unique_ptr<TLinkTransport> OpenSerialTransport(const std::string& path, int baud, OpenError& error,
                                                    int writeStallMs = kWriteStallMs);
std::unique_ptr<TLinkTransport> OpenFtdiTransport(const std::string& serialNumber, int baud);
// A converter the settings name as a serial device is opened as that
// device; any other through the USB bus.
std::unique_ptr<TLinkTransport> OpenUsbTransport(const std::string& serialNumber, int baud);
// Gives up on a connection that is not made within `timeoutMs` or once
// `abortFd` (-1: none) is readable.
std::unique_ptr<TLinkTransport> OpenTcpTransport(const std::string& host, int port, int timeoutMs, OpenError& error,
                                                 int abortFd = -1, int writeStallMs = kWriteStallMs);

inline constexpr int kTcpConnectTimeoutMs = 5000;

}  // namespace calvex
