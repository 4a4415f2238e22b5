// TUsbServer: the binding to one USB device server through the device
// server library. It finds the server by name, attaches the free devices on
// its four ports, attaches again when the library reports a change, and
// detaches everything when it ends.
//
// The library's change callback may come on any thread: it only posts
// kUsbServerChangeMessage to the binding's message window, so the ports are
// attached again on the owner's thread. A change reported while the connect
// job runs is kept and handled once the job has ended, so two attach runs
// never overlap.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controllers/usbserver/UsbServerBinding.h"
#include "controllers/usbserver/UsbServerLibrary.h"
#include "platform/WindowMessage.h"

inline constexpr uint32_t kUsbServerChangeMessage = 52330;

// Where the connect job reports its steps (a progress dialog).
class IConnectProgress {
public:
    virtual ~IConnectProgress() = default;
    virtual void SetInfo(const std::u16string& text) = 0;
    virtual void SetRange(int minimum, int maximum) = 0;
    virtual void SetPosition(int position) = 0;
};

class TUsbServer : public IUsbServerBinding {
public:
    using Job = std::function<void(IConnectProgress& progress)>;
    // Runs the job and returns when it has ended; the program runs it on a
    // progress dialog's worker while the GUI waits.
    using JobRunner = std::function<void(const Job& job)>;
    using WindowFactory = std::function<std::unique_ptr<platform::MessageWindow>(
        std::function<void(const platform::WindowMsg&)> handler)>;

    // Opens the library and, for a non-empty name, runs the connect job
    // (search first) through `runJob`.
    TUsbServer(const UsbServerFunctions& library, std::string serverName, bool enabled, const WindowFactory& makeWindow,
               const JobRunner& runJob);
    // Detaches every device, then closes the library.
    ~TUsbServer() override;
    TUsbServer(const TUsbServer&) = delete;
    TUsbServer& operator=(const TUsbServer&) = delete;

    bool FindByName(const std::string& name);
    bool FindByName(std::u16string_view name) override;
    bool FindServer();
    void ConnectPorts(bool searchFirst, IConnectProgress* progress);

    std::u16string IpAddressText() const override;
    bool Dhcp() const override { return dhcp_; }
    bool SetDhcp(bool on) override;
    bool SetIp(std::u16string_view dotted) override;
    bool SetSubnet(std::u16string_view dotted) override;
    bool SetUpParameter(bool flag1, bool flag2) override;

    bool Found() const { return found_; }

private:
    void OnMessage(const platform::WindowMsg& msg);
    void OnChange();

    const UsbServerFunctions& library_;
    std::string serverName_;
    bool enabled_;
    UsbServerHandle handle_ = 0;
    bool found_ = false;
    uint32_t ipAddress_ = 0;
    std::string ipAddressText_;
    uint32_t macAddress_ = 0;
    bool dhcp_ = false;
    // Owner's thread only: the connect job runs, and a change came meanwhile.
    bool jobRunning_ = false;
    bool changeDuringJob_ = false;
    std::unique_ptr<platform::MessageWindow> window_;
};
