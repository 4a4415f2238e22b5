/*
 * Lists and opens FTDI USB converters through libftdi, matching them by serial number. Each
 * operation creates its own ftdi_context. A BusList owns the device list found on that context and
 * frees it when it goes out of scope. OpenFtdiDevice hands the context to the caller only when the
 * open succeeds, and CloseFtdiDevice closes and frees it.
 */
#include "platform/FtdiDevice.h"

#include <ftdi.h>

namespace platform {

namespace {

// No ids: the library's default converters.
constexpr int kDefaultVendor = 0;
constexpr int kDefaultProduct = 0;
// ftdi_usb_open_dev: the interface is claimed by another driver or program.
constexpr int kClaimFailed = -5;
constexpr int kStringSize = 64;

// The converters on the buses, freed with the object.
class BusList {
public:
    explicit BusList(ftdi_context* context)
        : count_(ftdi_usb_find_all(context, &list_, kDefaultVendor, kDefaultProduct)) {}
    ~BusList() { ftdi_list_free(&list_); }
    BusList(const BusList&) = delete;
    BusList& operator=(const BusList&) = delete;

    // Null when the library found none or failed to list the buses.
    ftdi_device_list* First() const { return count_ > 0 ? list_ : nullptr; }

private:
    ftdi_device_list* list_ = nullptr;
    int count_;
};

// Maps the return of ftdi_usb_open_dev: 0 gives Opened, kClaimFailed gives Busy, and any other
// nonzero code gives Failed.
FtdiOpenResult OpenResult(int opened) {
    if (opened == 0) return FtdiOpenResult::Opened;
    return opened == kClaimFailed ? FtdiOpenResult::Busy : FtdiOpenResult::Failed;
}

// Opens the listed converter with `serialNumber` on `context`.
FtdiOpenResult OpenListed(ftdi_context* context, const std::string& serialNumber) {
    const BusList bus(context);
    for (ftdi_device_list* node = bus.First(); node; node = node->next) {
        char serial[kStringSize] = {};
        // A converter whose strings cannot be read is skipped, and the search goes on with the
        // next one.
        if (ftdi_usb_get_strings(context, node->dev, nullptr, 0, nullptr, 0, serial, sizeof serial) < 0) continue;
        // The first serial match ends the search even when its open fails, so a second converter
        // with the same serial number is never tried.
        if (serialNumber == serial) return OpenResult(ftdi_usb_open_dev(context, node->dev));
    }
    return FtdiOpenResult::NotFound;
}

}  // namespace

std::vector<FtdiBusDevice> FtdiBusDevices() {
    std::vector<FtdiBusDevice> devices;
    ftdi_context* context = ftdi_new();
    if (!context) return devices;
    {
        const BusList bus(context);
        for (ftdi_device_list* node = bus.First(); node; node = node->next) {
            char description[kStringSize] = {};
            char serial[kStringSize] = {};
            // Converters whose strings cannot be read are left out of the result rather than
            // listed with blank fields.
            if (ftdi_usb_get_strings(context, node->dev, nullptr, 0, description, sizeof description, serial,
                                     sizeof serial) < 0)
                continue;
            devices.push_back({serial, description});
        }
    }
    ftdi_free(context);
    return devices;
}

FtdiOpening OpenFtdiDevice(const std::string& serialNumber) {
    ftdi_context* context = ftdi_new();
    // When a context cannot be allocated, the result is Failed, not NotFound.
    if (!context) return {FtdiOpenResult::Failed, nullptr};
    const FtdiOpenResult result = OpenListed(context, serialNumber);
    // The context now belongs to the caller and must be released with CloseFtdiDevice.
    if (result == FtdiOpenResult::Opened) return {result, context};
    ftdi_free(context);
    return {result, nullptr};
}

void CloseFtdiDevice(ftdi_context* context) {
    // A null context is accepted, so the result of a failed opening can be passed here without a
    // check.
    if (!context) return;
    ftdi_usb_close(context);
    ftdi_free(context);
}

}  // namespace platform
