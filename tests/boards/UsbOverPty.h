// The boards that always open their FTDI USB device reach a simulated board
// through the transport seam: while this lives, a USB "serial number" is
// the path of a pseudo-terminal.
#pragma once

#include <string>

#include "link/TransportFactory.h"

namespace calvex::test {

struct UsbOverPty {
    UsbOverPty() {
        Transports().openUsb = [](const std::string& path, int baud) {
            OpenError error;
            return OpenSerialTransport(path, baud, error);
        };
    }
    ~UsbOverPty() { Transports() = TransportFactory::Default(); }
    UsbOverPty(const UsbOverPty&) = delete;
    UsbOverPty& operator=(const UsbOverPty&) = delete;
};

}  // namespace calvex::test
