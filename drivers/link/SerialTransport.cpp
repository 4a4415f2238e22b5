// Serial devices, held exclusively, raw at any baud rate.
#include "link/FdTransport.h"
#include "link/LinkStrings.h"
#include "link/TransportFactory.h"
#include "platform/SerialDevice.h"
#include "platform/SerialLine.h"

namespace calvex {

namespace {

std::unique_ptr<TLinkTransport> Fail(LinkText code, OpenError& error) {
    error = {code, LinkStrings().Text(code)};
    return nullptr;
}

// A path that is no terminal is refused its settings, as the open of such a
// path always was; any other failure is the open's.
LinkText OpenFailure(platform::SerialOpenResult result) {
    return result == platform::SerialOpenResult::NotSerial ? LinkText::kSetComState : LinkText::kOpenComPort;
}

}  // namespace

std::unique_ptr<TLinkTransport> OpenSerialTransport(const std::string& path, int baud, OpenError& error,
                                                    int writeStallMs) {
    const platform::SerialOpening opening = platform::OpenSerialDevice(path);
    if (opening.result != platform::SerialOpenResult::Opened) return Fail(OpenFailure(opening.result), error);
    if (!platform::ConfigureRawSerial(opening.fd, baud)) {
        // A port that refuses its settings is closed, not left open.
        platform::CloseSerialDevice(opening.fd);
        return Fail(LinkText::kSetComState, error);
    }
    return std::make_unique<TFdTransport>(opening.fd, false, writeStallMs);
}

}  // namespace calvex
