#include "controllers/discovery/LocalProbe.h"

#include <ftdi.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/FtdiDevice.h"
#include "platform/SerialDevice.h"
#include "platform/SerialLine.h"

namespace localprobe {

int OpenProbePort(const std::string& path, PortState* state) {
    const platform::SerialOpening opening = platform::OpenSerialDevice(path);
    if (opening.result != platform::SerialOpenResult::Opened) {
        *state = opening.result == platform::SerialOpenResult::Busy ? PortState::kBusy : PortState::kAbsent;
        return -1;
    }
    if (!platform::ConfigureRawSerial(opening.fd, kLinkBaud)) {
        platform::CloseSerialDevice(opening.fd);
        *state = PortState::kAbsent;
        return -1;
    }
    *state = PortState::kOpened;
    return opening.fd;
}

bool ProbePort(int fd, TProbeFrame& frame, int gapMs) {
    frame.Reset();
    uint8_t buffer[64];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int n = poll(&ready, 1, gapMs);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || (ready.revents & (POLLERR | POLLNVAL))) return false;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (got <= 0) return false;
        for (ssize_t i = 0; i < got; ++i) {
            if (frame.Feed(buffer[i])) return frame.IsIdentification();
        }
    }
}

namespace {

FtdiProbe ProbeNamedDevice(const std::string& path, TProbeFrame& frame, int gapMs) {
    frame.Reset();
    PortState state;
    const int fd = OpenProbePort(path, &state);
    if (fd < 0) return state == PortState::kBusy ? FtdiProbe::kBusy : FtdiProbe::kSilent;
    const bool answered = ProbePort(fd, frame, gapMs);
    platform::CloseSerialDevice(fd);
    return answered ? FtdiProbe::kAnswered : FtdiProbe::kSilent;
}

}  // namespace

// The settings' converters come first and stand for a bus device of the
// same serial number.
std::vector<FtdiDevice> ListFtdiDevices() {
    std::vector<FtdiDevice> devices;
    for (const platform::NamedUsbDevice& named : platform::NamedUsbDevices())
        devices.push_back({named.serialNumber, named.description});
    const size_t namedCount = devices.size();
    for (platform::FtdiBusDevice& device : platform::FtdiBusDevices()) {
        const auto end = devices.begin() + static_cast<std::ptrdiff_t>(namedCount);
        if (std::none_of(devices.begin(), end,
                         [&](const FtdiDevice& d) { return d.serialNumber == device.serialNumber; }))
            devices.push_back({std::move(device.serialNumber), std::move(device.description)});
    }
    return devices;
}

FtdiProbe ProbeFtdiDevice(const std::string& serialNumber, TProbeFrame& frame, int gapMs) {
    const std::string path = platform::NamedUsbDevicePath(serialNumber);
    if (!path.empty()) return ProbeNamedDevice(path, frame, gapMs);
    frame.Reset();
    const platform::FtdiOpening opening = platform::OpenFtdiDevice(serialNumber);
    if (opening.result == platform::FtdiOpenResult::Busy) return FtdiProbe::kBusy;
    if (opening.result != platform::FtdiOpenResult::Opened) return FtdiProbe::kSilent;
    ftdi_context* const context = opening.context;
    context->usb_read_timeout = gapMs;
    FtdiProbe result = FtdiProbe::kSilent;
    if (ftdi_set_baudrate(context, kLinkBaud) == 0) {
        using Clock = std::chrono::steady_clock;
        auto lastByte = Clock::now();
        uint8_t buffer[64];
        bool stopped = false;
        while (!stopped && Clock::now() - lastByte < std::chrono::milliseconds(gapMs)) {
            const int got = ftdi_read_data(context, buffer, sizeof buffer);
            if (got < 0) break;
            if (got > 0) lastByte = Clock::now();
            for (int i = 0; i < got && !stopped; ++i) stopped = frame.Feed(buffer[i]);
        }
        if (stopped && frame.IsIdentification()) result = FtdiProbe::kAnswered;
    }
    platform::CloseFtdiDevice(context);
    return result;
}

}  // namespace localprobe
