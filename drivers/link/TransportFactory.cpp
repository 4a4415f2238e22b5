#include "link/TransportFactory.h"

namespace calvex {

TransportFactory TransportFactory::Default() {
    TransportFactory f;
    f.openSerial = OpenSerialTransport;
    f.openUsb = OpenFtdiTransport;
    f.openTcp = [](const std::string& host, int port, OpenError& error) {
        return OpenTcpTransport(host, port, kTcpConnectTimeoutMs, error);
    };
    return f;
}

TransportFactory& Transports() {
    static TransportFactory factory = TransportFactory::Default();
    return factory;
}

}  // namespace calvex
