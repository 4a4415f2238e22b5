/*
 * Keeps one device server binding: the constructor opens the library, hooks its change callback to
 * a message window and, for a named server, runs ConnectPorts as a job. FindServer walks the
 * library's device list and records the named server's addresses, ConnectPorts attaches each free
 * port, and the Set functions address the server by the text address FindServer recorded. Change
 * reports arrive as window messages and go through OnChange, which waits for the connect job to
 * end before attaching again.
 */
#include "controllers/usbserver/UsbServer.h"

#include <optional>

#include "controllers/netconfig/AddressCheck.h"
#include "platform/Text.h"

namespace {

constexpr int kPortCount = 4;

// The library's change callback; the context is the message window's
// handle, so a change that comes after the window is gone is dropped.
void PostChange(void* context) {
    platform::PostMessage(reinterpret_cast<platform::WindowHandle>(context), kUsbServerChangeMessage, 0, 0);
}

std::optional<uint32_t> AddressValue(std::u16string_view dotted) {
    const std::optional<Ip4> address = ParseIp4(dotted);
    if (!address) return std::nullopt;
    const Ip4& a = *address;
    return (uint32_t{a[0]} << 24) | (uint32_t{a[1]} << 16) | (uint32_t{a[2]} << 8) | uint32_t{a[3]};
}

}  // namespace

TUsbServer::TUsbServer(const UsbServerFunctions& library, std::string serverName, bool enabled,
                       const WindowFactory& makeWindow, const JobRunner& runJob)
    : library_(library), serverName_(std::move(serverName)), enabled_(enabled) {
    // The window exists before the callback is set, so the callback's context is a live handle
    // from the start.
    window_ = makeWindow([this](const platform::WindowMsg& msg) { OnMessage(msg); });
    const UsbServerOpenParameters parameters{{0, 0, 0, 0, 0, 1}, {0, 0}, 0};
    handle_ = library_.open(&parameters);
    if (handle_ != 0) {
        library_.setChangeCallback(handle_, &PostChange, reinterpret_cast<void*>(window_->Handle()));
    }
    if (serverName_.empty()) return;

    // Changes handled meanwhile only set changeDuringJob_, and the one kept change is replayed
    // below once runJob has returned.
    jobRunning_ = true;
    runJob([this](IConnectProgress& progress) {
        progress.SetInfo(u"Search");
        progress.SetRange(0, 5);
        progress.SetPosition(1);
        ConnectPorts(true, &progress);
    });
    jobRunning_ = false;
    if (changeDuringJob_) {
        changeDuringJob_ = false;
        OnChange();
    }
}

TUsbServer::~TUsbServer() {
    if (handle_ != 0) {
        // The callback is cleared before the window it posts to is destroyed, and close follows
        // every other library call.
        library_.setChangeCallback(handle_, nullptr, nullptr);
        library_.disconnectAllUsbDevice(handle_, 0, 1);
    }
    window_.reset();
    if (handle_ != 0) library_.close(handle_);
    handle_ = 0;
}

bool TUsbServer::FindByName(const std::string& name) {
    // The name is kept even when the search fails, so later change reports look for it.
    serverName_ = name;
    if (handle_ == 0 || !library_.sendSearch(handle_)) return false;
    return FindServer();
}

bool TUsbServer::FindByName(std::u16string_view name) { return FindByName(platform::ToUtf8(name)); }

bool TUsbServer::FindServer() {
    // Cleared first, so a failed walk leaves IpAddressText empty.
    found_ = false;
    if (handle_ == 0 || !library_.initDeviceIteration(handle_)) return false;
    do {
        const char* name = library_.getDeviceName(handle_);
        // Only an exact, case-sensitive match counts; the first match in the list wins.
        if (name != nullptr && serverName_ == name) {
            found_ = true;
            ipAddress_ = library_.getIpAddress(handle_);
            const char* text = library_.getCharIpAddress(handle_);
            ipAddressText_ = text != nullptr ? text : "";
            macAddress_ = library_.getMacAddress(handle_);
            dhcp_ = library_.getDhcp(handle_) != 0;
            return true;
        }
    } while (library_.getNextDevice(handle_));
    return false;
}

void TUsbServer::ConnectPorts(bool searchFirst, IConnectProgress* progress) {
    found_ = false;
    if (progress != nullptr) {
        progress->SetInfo(u"Searching");
        progress->SetRange(1, 5);
        progress->SetPosition(1);
    }
    if (handle_ == 0) return;
    if (searchFirst && !library_.sendSearch(handle_)) return;
    if (!FindServer()) return;
    // Positions run 1 to 4 within the range 1 to 5 set above; port index 2, for example, shows
    // "Connecting port 3 of 4" at position 3.
    for (int port = 0; port < kPortCount && enabled_; ++port) {
        if (progress != nullptr) {
            progress->SetInfo(u"Connecting port " + platform::ToUtf16(std::to_string(port + 1)) + u" of 4");
            progress->SetPosition(port + 1);
        }
        // A failed attach leaves the port to the next change report.
        if (library_.getUsbDeviceOccupyState(handle_, port) == 0) {
            library_.connectUsbDevice(handle_, ipAddress_, macAddress_, port, 0, 0, 0);
        }
    }
}

std::u16string TUsbServer::IpAddressText() const { return found_ ? platform::ToUtf16(ipAddressText_) : u""; }

bool TUsbServer::SetDhcp(bool on) {
    return handle_ != 0 && library_.setUpDhcp(handle_, ipAddressText_.c_str(), on ? 1 : 0) != 0;
}

bool TUsbServer::SetIp(std::u16string_view dotted) {
    const std::optional<uint32_t> value = AddressValue(dotted);
    // Text that does not parse fails before the library is called.
    return value && handle_ != 0 && library_.setUpIpAddress(handle_, ipAddressText_.c_str(), *value) != 0;
}

bool TUsbServer::SetSubnet(std::u16string_view dotted) {
    const std::optional<uint32_t> value = AddressValue(dotted);
    return value && handle_ != 0 && library_.setUpSubnet(handle_, ipAddressText_.c_str(), *value) != 0;
}

bool TUsbServer::SetUpParameter(bool flag1, bool flag2) {
    return handle_ != 0 && library_.setUpParameter(handle_, ipAddressText_.c_str(), flag1 ? 1 : 0, flag2 ? 1 : 0) != 0;
}

void TUsbServer::OnMessage(const platform::WindowMsg& msg) {
    if (msg.message == kUsbServerChangeMessage) OnChange();
}

void TUsbServer::OnChange() {
    if (!enabled_ || handle_ == 0) return;
    // Deferring here keeps two attach runs from overlapping; the constructor replays the change
    // after its job.
    if (jobRunning_) {
        changeDuringJob_ = true;
        return;
    }
    // Unlike the constructor's job, no search is sent first, so the server is looked up in the
    // library's current device list.
    ConnectPorts(false, nullptr);
}
