// Settings store in place of the registry. A key path such as
// "Software\Marnox\Ordwin\Settings\" names a file and a section:
//   <root>/Marnox/Ordwin.ini, section [Settings]
// The machine-wide root (first of $XDG_CONFIG_DIRS, else /etc/xdg) is only
// read; the user's root ($XDG_CONFIG_HOME, else ~/.config) is read and
// written.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace platform {

enum class SettingsScope { Machine, User };

// Key path of the secrets and keys that the programs must not carry as
// literals (access codes, cipher keys); the setup writes them machine-wide.
inline constexpr std::string_view kKeysPath = "Software\\Marnox\\Keys\\";

class Settings {
public:
    static Settings& Instance();

    // Points both roots elsewhere (tests, demo setups).
    void SetRoots(const std::string& machineRoot, const std::string& userRoot);
    std::string Root(SettingsScope scope) const;

    // File and section that a key path maps onto.
    std::string FileOf(SettingsScope scope, std::string_view keyPath) const;
    static std::string SectionOf(std::string_view keyPath);

    // Sets `value` to "" first; true when the value exists (possibly empty).
    bool Read(SettingsScope scope, std::string_view keyPath, std::string_view name, std::string& value) const;
    // Writes to the user's scope; false when the file cannot be written, or
    // when it exists but cannot be read (it is then left as it is and the
    // refusal is reported on the standard error).
    bool Write(std::string_view keyPath, std::string_view name, std::string_view value);

    // A secret from kKeysPath, machine-wide; "" when the setup wrote none.
    std::string Secret(std::string_view name) const;

private:
    Settings();
    static std::string MapFile(const std::string& root, std::string_view keyPath);
    mutable std::mutex lock_;
    std::mutex writeLock_;
    std::string machineRoot_;
    std::string userRoot_;
};

}  // namespace platform
