/*
 * Turns a configured port name into a device path. Paths starting with '/' pass through. A "COMn"
 * name is looked up in the user's settings, then the machine's, with /dev/ttyS<n-1> as the
 * fallback. Any other name is placed under /dev.
 */
#include "link/SerialPortName.h"

#include <cctype>

#include "platform/Settings.h"
#include "platform/Text.h"

namespace calvex {

namespace {

// n of "COMn" (n >= 1), or 0 for any other name.
int ComNumber(const std::string& name) {
    if (name.size() < 4 || !platform::EqualsNoCase(name.substr(0, 3), "COM")) return 0;
    int n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        // The check comes before each digit is added, so at most five digits are accepted and n
        // stays far below int's limit; "COM0" also yields 0 and so goes under /dev.
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || n > 9999) return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

}  // namespace

std::string SerialDevicePath(const std::string& portName) {
    std::string name = portName;
    if (name.rfind("\\\\.\\", 0) == 0) name.erase(0, 4);
    if (!name.empty() && name[0] == '/') return name;
    const int n = ComNumber(name);
    if (n == 0) return "/dev/" + name;

    // The key is rebuilt from n, so "com03" looks up COM3.
    const std::string key = "COM" + std::to_string(n);
    auto& settings = platform::Settings::Instance();
    std::string value;
    for (auto scope : {platform::SettingsScope::User, platform::SettingsScope::Machine})
        if (settings.Read(scope, kPortsKeyPath, key, value) && !value.empty()) return value;
    // For example, COM3 with no setting gives /dev/ttyS2.
    return "/dev/ttyS" + std::to_string(n - 1);
}

}  // namespace calvex
