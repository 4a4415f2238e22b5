// Serial port names as the configuration gives them ("COM3") mapped to
// device paths.
#pragma once

#include <string>

namespace calvex {

inline constexpr const char* kPortsKeyPath = "Software\\Marnox\\Ordwin\\Ports\\";

// "COMn": the user's, then the machine's [Ports] COMn setting, else
// /dev/ttyS<n-1>. A name starting with '/' is a device path already; any
// other name is taken as a device under /dev. A leading "\\.\" is dropped.
std::string SerialDevicePath(const std::string& portName);

}  // namespace calvex
