/*
 * Builds the process's opener table from the real openers. It binds the fixed connect time-out and
 * the default write-stall bound into the shorter signatures that the links call.
 */
#include "link/TransportFactory.h"

#include "platform/SerialLine.h"

namespace calvex {

std::unique_ptr<TLinkTransport> OpenUsbTransport(const std::string& serialNumber, int baud) {
    const std::string path = platform::NamedUsbDevicePath(serialNumber);
    // When no device path is named for this serial number, the converter is opened through the
    // FTDI opener instead.
    if (path.empty()) return OpenFtdiTransport(serialNumber, baud);
    OpenError unshown;  // a converter fails silently
    return OpenSerialTransport(path, baud, unshown);
}

TransportFactory TransportFactory::Default() {
    TransportFactory f;
    f.openSerial = [](const std::string& path, int baud, OpenError& error) {
        return OpenSerialTransport(path, baud, error);
    };
    f.openUsb = OpenUsbTransport;
    f.openTcp = [](const std::string& host, int port, int abortFd, OpenError& error) {
        return OpenTcpTransport(host, port, kTcpConnectTimeoutMs, error, abortFd);
    };
    return f;
}

TransportFactory& Transports() {
    // This is a function-local static made on first use; tests overwrite its members in place.
    static TransportFactory factory = TransportFactory::Default();
    return factory;
}

}  // namespace calvex
