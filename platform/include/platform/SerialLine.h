// Serial devices as the configuration names them ("COM3"), and their raw
// set-up at any baud rate (the boards run at 76800, which has no
// B-constant).
#pragma once

#include <string>

namespace platform {

inline constexpr const char* kPortsKeyPath = "Software\\Marnox\\Ordwin\\Ports\\";

// "COMn": the user's, then the machine's [Ports] COMn setting, else
// /dev/ttyS<n-1>. A name starting with '/' is a device path already; any
// other name is taken as a device under /dev. A leading "\\.\" is dropped.
std::string SerialDevicePath(const std::string& portName);

// Raw 8N1 at `baud`, no flow control, no character processing, DTR and RTS
// low; false when the device refuses the settings.
bool ConfigureRawSerial(int fd, int baud);

}  // namespace platform
