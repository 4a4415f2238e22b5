// Serial devices, raw at any baud rate.
#include <fcntl.h>
#include <unistd.h>

#include "link/FdTransport.h"
#include "link/LinkStrings.h"
#include "link/TransportFactory.h"
#include "platform/SerialLine.h"

namespace calvex {

std::unique_ptr<TLinkTransport> OpenSerialTransport(const std::string& path, int baud, OpenError& error) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = {LinkText::kOpenComPort, LinkStrings().Text(LinkText::kOpenComPort)};
        return nullptr;
    }
    if (!platform::ConfigureRawSerial(fd, baud)) {
        // A port that refuses its settings is closed, not left open.
        close(fd);
        error = {LinkText::kSetComState, LinkStrings().Text(LinkText::kSetComState)};
        return nullptr;
    }
    return std::make_unique<TFdTransport>(fd, false);
}

}  // namespace calvex
