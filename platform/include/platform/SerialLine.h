// Serial devices as the configuration names them ("COM3"), and their raw
// set-up at any baud rate (the boards run at 76800, which has no
// B-constant).
#pragma once

#include <string>
#include <vector>

namespace platform {

inline constexpr const char* kPortsKeyPath = "Software\\Marnox\\Ordwin\\Ports\\";
// USB serial converters reached through a serial device instead of the USB
// bus: value name the converter's serial number, value "<device path>;<description>".
inline constexpr const char* kUsbDevicesKeyPath = "Software\\Marnox\\Ordwin\\UsbDevices\\";

// "COMn": the user's, then the machine's [Ports] COMn setting, else
// /dev/ttyS<n-1>. A name starting with '/' is a device path already; any
// other name is taken as a device under /dev. A leading "\\.\" is dropped.
std::string SerialDevicePath(const std::string& portName);

// A USB serial converter that the settings name: opened as the serial
// device `devicePath`, listed with `description` beside the bus's own.
struct NamedUsbDevice {
    std::string serialNumber;
    std::string description;
    std::string devicePath;
};

// The user's entries, then the machine's; the first entry of a serial
// number wins. Entries without a device path are skipped.
std::vector<NamedUsbDevice> NamedUsbDevices();
// The device path the settings give a converter; "" when none.
std::string NamedUsbDevicePath(const std::string& serialNumber);

// Raw 8N1 at `baud`, no flow control, no character processing, DTR and RTS
// low; false when the device refuses the settings.
bool ConfigureRawSerial(int fd, int baud);

}  // namespace platform
