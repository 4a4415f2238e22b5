// What the program asks of an attached USB device server, whatever library
// speaks to it: the PCB manager keeps one while a PCB on a networked
// controller is active, and lends it to the controller configuration dialog,
// which reads the server's address and sets its network parameters.
#pragma once

#include <string>
#include <string_view>

class IUsbServerBinding {
public:
    virtual ~IUsbServerBinding() = default;

    // Searches the network for the server of that name again; false when it
    // does not answer.
    virtual bool FindByName(std::u16string_view name) = 0;
    // The server's dotted address as found; empty while it is not found.
    virtual std::u16string IpAddressText() const = 0;
    virtual bool Dhcp() const = 0;

    // Each returns true when the server took the change.
    virtual bool SetDhcp(bool on) = 0;
    // Four numbers 0 to 255 joined by dots; other text changes nothing.
    virtual bool SetIp(std::u16string_view dotted) = 0;
    virtual bool SetSubnet(std::u16string_view dotted) = 0;
    virtual bool SetUpParameter(bool flag1, bool flag2) = 0;
};

// Lends the device server binding it holds, or null. Asked at each use, so
// a binding freed meanwhile is never reached.
class IUsbServerLender {
public:
    virtual ~IUsbServerLender() = default;
    virtual IUsbServerBinding* UsbServer() const = 0;
};
