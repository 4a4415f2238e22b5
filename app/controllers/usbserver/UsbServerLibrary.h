// The device server library bound at run time: every function of its C
// interface, or nothing at all.
#pragma once

#include <memory>
#include <string>

#include "platform/DynamicLibrary.h"
#include "usbserver/UsbServerApi.h"

// The library's functions, each bound and checked by Load.
struct UsbServerFunctions {
    decltype(&EliteOpen) open = nullptr;
    decltype(&EliteClose) close = nullptr;
    decltype(&EliteSetChangeCallback) setChangeCallback = nullptr;
    decltype(&EliteSendSearch) sendSearch = nullptr;
    decltype(&EliteInitDeviceIteration) initDeviceIteration = nullptr;
    decltype(&EliteGetNextDevice) getNextDevice = nullptr;
    decltype(&EliteGetDeviceName) getDeviceName = nullptr;
    decltype(&EliteGetIPAddress) getIpAddress = nullptr;
    decltype(&EliteGetCharIPAddress) getCharIpAddress = nullptr;
    decltype(&EliteGetMacAddress) getMacAddress = nullptr;
    decltype(&EliteGetDHCP) getDhcp = nullptr;
    decltype(&EliteGetUsbDeviceOccupyState) getUsbDeviceOccupyState = nullptr;
    decltype(&EliteConnectUSBDevice) connectUsbDevice = nullptr;
    decltype(&EliteDisconnectAllUSBDevice) disconnectAllUsbDevice = nullptr;
    decltype(&EliteSetUpDHCP) setUpDhcp = nullptr;
    decltype(&EliteSetUpIPAddress) setUpIpAddress = nullptr;
    decltype(&EliteSetUpSubnet) setUpSubnet = nullptr;
    decltype(&EliteSetUpParameter) setUpParameter = nullptr;
};

class TUsbServerLibrary {
public:
    // The library at `path` with every function bound; null when it does
    // not load or lacks a function, with the reason in `why`.
    static std::unique_ptr<TUsbServerLibrary> Load(const std::string& path, std::string& why);

    const UsbServerFunctions& Functions() const { return functions_; }

private:
    explicit TUsbServerLibrary(const std::string& path) : library_(path) {}

    platform::DynamicLibrary library_;
    UsbServerFunctions functions_;
};
