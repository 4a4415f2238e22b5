/*
 * Finds and probes controller boards on this machine. Serial paths are opened exclusively and read
 * until a frame completes or the line stays quiet for gapMs. FTDI converters are listed from the
 * settings' named devices first and then from the USB bus. They are probed through their named
 * path when one exists, else directly through libftdi. Each probe resets the TProbeFrame and
 * answers only when a completed frame is an identification.
 */
#include "controllers/discovery/LocalProbe.h"

#include <fcntl.h>
#include <ftdi.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>

#include "platform/SerialLine.h"

namespace localprobe {

namespace {

// The library's defaults: every FTDI converter model.
constexpr int kAnyFtdiVendor = 0;
constexpr int kAnyFtdiProduct = 0;
// ftdi_usb_open_dev: the interface is claimed by another driver or program.
constexpr int kFtdiClaimFailed = -5;

// Owns a libftdi context for one scope, so every return path frees it; context is null when
// ftdi_new fails.
struct FtdiContext {
    ftdi_context* context = ftdi_new();
    ~FtdiContext() {
        if (context) ftdi_free(context);
    }
};

}  // namespace

int OpenProbePort(const std::string& path, PortState* state) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *state = errno == EBUSY || errno == EACCES ? PortState::kBusy : PortState::kAbsent;
        return -1;
    }
    // TIOCEXCL makes further opens of the port fail while the probe holds it. A port that accepts
    // neither that nor the raw line setup is closed and reported absent.
    if (ioctl(fd, TIOCEXCL) != 0 || !platform::ConfigureRawSerial(fd, kLinkBaud)) {
        close(fd);
        *state = PortState::kAbsent;
        return -1;
    }
    *state = PortState::kOpened;
    return fd;
}

bool ProbePort(int fd, TProbeFrame& frame, int gapMs) {
    frame.Reset();
    uint8_t buffer[64];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        // gapMs bounds each wait, not the whole probe: a board that keeps sending stays under
        // probe until a frame completes.
        const int n = poll(&ready, 1, gapMs);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || (ready.revents & (POLLERR | POLLNVAL))) return false;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (got <= 0) return false;
        for (ssize_t i = 0; i < got; ++i) {
            // The first completed frame decides; bytes after it in the buffer are dropped.
            if (frame.Feed(buffer[i])) return frame.IsIdentification();
        }
    }
}

namespace {

std::vector<FtdiDevice> ListUsbBusDevices() {
    std::vector<FtdiDevice> devices;
    FtdiContext ftdi;
    if (!ftdi.context) return devices;
    ftdi_device_list* list = nullptr;
    if (ftdi_usb_find_all(ftdi.context, &list, kAnyFtdiVendor, kAnyFtdiProduct) <= 0) return devices;
    for (ftdi_device_list* node = list; node; node = node->next) {
        char description[64] = {};
        char serial[16] = {};
        if (ftdi_usb_get_strings(ftdi.context, node->dev, nullptr, 0, description, sizeof description, serial,
                                 sizeof serial) < 0)
            continue;
        devices.push_back({serial, description});
    }
    ftdi_list_free(&list);
    return devices;
}

FtdiProbe ProbeNamedDevice(const std::string& path, TProbeFrame& frame, int gapMs) {
    frame.Reset();
    PortState state;
    const int fd = OpenProbePort(path, &state);
    if (fd < 0) return state == PortState::kBusy ? FtdiProbe::kBusy : FtdiProbe::kSilent;
    const bool answered = ProbePort(fd, frame, gapMs);
    close(fd);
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
    for (FtdiDevice& device : ListUsbBusDevices()) {
        const auto end = devices.begin() + static_cast<std::ptrdiff_t>(namedCount);
        // Only the named part is searched, so bus devices that share a serial number with each
        // other are all kept. Example: named A1 with bus A1 and B2 gives A1 from the settings,
        // then B2.
        if (std::none_of(devices.begin(), end,
                         [&](const FtdiDevice& d) { return d.serialNumber == device.serialNumber; }))
            devices.push_back(std::move(device));
    }
    return devices;
}

FtdiProbe ProbeFtdiDevice(const std::string& serialNumber, TProbeFrame& frame, int gapMs) {
    const std::string path = platform::NamedUsbDevicePath(serialNumber);
    if (!path.empty()) return ProbeNamedDevice(path, frame, gapMs);
    frame.Reset();
    FtdiContext ftdi;
    if (!ftdi.context) return FtdiProbe::kSilent;
    ftdi_device_list* list = nullptr;
    if (ftdi_usb_find_all(ftdi.context, &list, kAnyFtdiVendor, kAnyFtdiProduct) <= 0) return FtdiProbe::kSilent;
    // opened starts at 1, meaning "not yet tried". The loop stops once a matching serial has been
    // opened, leaving 0 on success or a negative code. With no match it stays 1 and the probe is
    // silent.
    int opened = 1;
    for (ftdi_device_list* node = list; node && opened == 1; node = node->next) {
        char serial[16] = {};
        if (ftdi_usb_get_strings(ftdi.context, node->dev, nullptr, 0, nullptr, 0, serial, sizeof serial) < 0) continue;
        if (serialNumber == serial) opened = ftdi_usb_open_dev(ftdi.context, node->dev);
    }
    ftdi_list_free(&list);
    if (opened == kFtdiClaimFailed) return FtdiProbe::kBusy;
    if (opened != 0) return FtdiProbe::kSilent;
    ftdi.context->usb_read_timeout = gapMs;
    FtdiProbe result = FtdiProbe::kSilent;
    if (ftdi_set_baudrate(ftdi.context, kLinkBaud) == 0) {
        using Clock = std::chrono::steady_clock;
        auto lastByte = Clock::now();
        uint8_t buffer[64];
        bool stopped = false;
        // The loop ends after gapMs without a byte, on a read error or on a completed frame.
        while (!stopped && Clock::now() - lastByte < std::chrono::milliseconds(gapMs)) {
            const int got = ftdi_read_data(ftdi.context, buffer, sizeof buffer);
            if (got < 0) break;
            if (got > 0) lastByte = Clock::now();
            for (int i = 0; i < got && !stopped; ++i) stopped = frame.Feed(buffer[i]);
        }
        if (stopped && frame.IsIdentification()) result = FtdiProbe::kAnswered;
    }
    // The device is closed whether or not the baud rate was set.
    ftdi_usb_close(ftdi.context);
    return result;
}

}  // namespace localprobe
