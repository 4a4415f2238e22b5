/*
 * Loads the device server library and binds each C function by name into UsbServerFunctions; Load
 * hands out the object only when the library loaded and every symbol resolved, and otherwise
 * returns null with the reason in why.
 */
#include "controllers/usbserver/UsbServerLibrary.h"

namespace {

template <typename Fn>
bool Bind(const platform::DynamicLibrary& library, const char* name, Fn& slot, std::string& why) {
    // The symbol is cast to the exact pointer type of its slot; a missing one leaves the slot
    // null.
    slot = reinterpret_cast<Fn>(library.Symbol(name));
    // Only the first missing name is recorded, since a later one finds why already set.
    if (slot == nullptr && why.empty()) why = std::string("function ") + name + " missing";
    return slot != nullptr;
}

}  // namespace

std::unique_ptr<TUsbServerLibrary> TUsbServerLibrary::Load(const std::string& path, std::string& why) {
    why.clear();
    // Plain new is used because the constructor is private, which std::make_unique could not
    // reach.
    std::unique_ptr<TUsbServerLibrary> library(new TUsbServerLibrary(path));
    if (!library->library_.Loaded()) {
        why = library->library_.Error();
        return nullptr;
    }
    const platform::DynamicLibrary& so = library->library_;
    UsbServerFunctions& f = library->functions_;
    // Every function is bound, so `why` names the first one missing.
    const bool complete =
        Bind(so, "EliteOpen", f.open, why) & Bind(so, "EliteClose", f.close, why) &
        Bind(so, "EliteSetChangeCallback", f.setChangeCallback, why) & Bind(so, "EliteSendSearch", f.sendSearch, why) &
        Bind(so, "EliteInitDeviceIteration", f.initDeviceIteration, why) &
        Bind(so, "EliteGetNextDevice", f.getNextDevice, why) & Bind(so, "EliteGetDeviceName", f.getDeviceName, why) &
        Bind(so, "EliteGetIPAddress", f.getIpAddress, why) &
        Bind(so, "EliteGetCharIPAddress", f.getCharIpAddress, why) &
        Bind(so, "EliteGetMacAddress", f.getMacAddress, why) & Bind(so, "EliteGetDHCP", f.getDhcp, why) &
        Bind(so, "EliteGetUsbDeviceOccupyState", f.getUsbDeviceOccupyState, why) &
        Bind(so, "EliteConnectUSBDevice", f.connectUsbDevice, why) &
        Bind(so, "EliteDisconnectAllUSBDevice", f.disconnectAllUsbDevice, why) &
        Bind(so, "EliteSetUpDHCP", f.setUpDhcp, why) & Bind(so, "EliteSetUpIPAddress", f.setUpIpAddress, why) &
        Bind(so, "EliteSetUpSubnet", f.setUpSubnet, why) & Bind(so, "EliteSetUpParameter", f.setUpParameter, why);
    // Returning null destroys the partly bound object together with its DynamicLibrary.
    if (!complete) return nullptr;
    return library;
}
