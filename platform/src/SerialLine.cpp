/*
 * Maps Windows-style port names to device paths on this system, lists named USB devices from the
 * settings, and puts an open serial descriptor into raw 8-bit mode at any baud rate. A COM port
 * name is looked up in the user settings, then the machine settings, before falling back to a
 * fixed path. Named USB devices combine both scopes, and for the same serial number the user's
 * entry comes first.
 */
#include "platform/SerialLine.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cctype>

#include "platform/IniFile.h"
#include "platform/Settings.h"
#include "platform/Text.h"

namespace platform {

namespace {

// n of "COMn" (n >= 1), or 0 for any other name.
int ComNumber(const std::string& name) {
    // "COM" alone is too short and gives 0; "com3" counts, since the prefix is compared without
    // case. "COM0" gives 0, the same as a name that is not a COM port.
    if (name.size() < 4 || !EqualsNoCase(name.substr(0, 3), "COM")) return 0;
    int n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        // The check comes before each digit, so at most five digits pass: "COM12345" gives 12345,
        // "COM123456" gives 0, and n cannot overflow.
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || n > 9999) return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

void MakeRaw(termios2& t, int baud) {
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Clearing CBAUD and setting BOTHER for output and, shifted by IBSHIFT, for input lets
    // c_ispeed and c_ospeed carry any integer rate, such as 250000, not only the standard table.
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL | CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= CS8 | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = static_cast<speed_t>(baud);
    t.c_ospeed = static_cast<speed_t>(baud);
    // With VMIN and VTIME both 0, a read returns at once with whatever bytes are there, possibly
    // none.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

}  // namespace

std::string SerialDevicePath(const std::string& portName) {
    std::string name = portName;
    // The device prefix is removed: "\\\\.\\COM3" becomes "COM3".
    if (name.rfind("\\\\.\\", 0) == 0) name.erase(0, 4);
    if (!name.empty() && name[0] == '/') return name;
    const int n = ComNumber(name);
    // Any other relative name is placed under /dev: "ttyUSB0" gives "/dev/ttyUSB0".
    if (n == 0) return "/dev/" + name;

    const std::string key = "COM" + std::to_string(n);
    auto& settings = Settings::Instance();
    std::string value;
    for (auto scope : {SettingsScope::User, SettingsScope::Machine})
        if (settings.Read(scope, kPortsKeyPath, key, value) && !value.empty()) return value;
    // Without a setting, COMn counts from ttyS0: "COM1" gives "/dev/ttyS0".
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::vector<NamedUsbDevice> NamedUsbDevices() {
    std::vector<NamedUsbDevice> devices;
    auto& settings = Settings::Instance();
    const std::string section = Settings::SectionOf(kUsbDevicesKeyPath);
    for (auto scope : {SettingsScope::User, SettingsScope::Machine}) {
        IniFile ini;
        // The load result is not checked: a missing file gives no keys, so that scope adds
        // nothing.
        ini.Load(settings.FileOf(scope, kUsbDevicesKeyPath));
        for (const std::string& serialNumber : ini.Keys(section)) {
            const std::string value = ini.ReadString(section, serialNumber);
            // The value is split at its first ';'. Without a ';', the whole value is the part
            // before it and the part after is empty.
            const size_t split = value.find(';');
            NamedUsbDevice device{serialNumber, split == std::string::npos ? std::string() : value.substr(split + 1),
                                  value.substr(0, split)};
            const bool known = std::any_of(devices.begin(), devices.end(),
                                           [&](const NamedUsbDevice& d) { return d.serialNumber == serialNumber; });
            // The user scope is read first, so its entry wins for a serial number. An entry with
            // an empty path is skipped, so it does not hide the machine scope's entry.
            if (!known && !device.devicePath.empty()) devices.push_back(std::move(device));
        }
    }
    return devices;
}

std::string NamedUsbDevicePath(const std::string& serialNumber) {
    for (const NamedUsbDevice& device : NamedUsbDevices())
        if (device.serialNumber == serialNumber) return device.devicePath;
    return {};
}

bool ConfigureRawSerial(int fd, int baud) {
    termios2 t{};
    // A baud rate of zero or below is refused before the device is touched.
    if (baud <= 0 || ioctl(fd, TCGETS2, &t) != 0) return false;
    MakeRaw(t, baud);
    if (ioctl(fd, TCSETS2, &t) != 0) return false;
    // Devices without modem lines (pseudo-terminals) refuse; that is fine.
    int lines = TIOCM_DTR | TIOCM_RTS;
    // DTR and RTS are lowered once the line settings are in place, and the result of this call is
    // not checked.
    ioctl(fd, TIOCMBIC, &lines);
    return true;
}

}  // namespace platform
