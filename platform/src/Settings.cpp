/*
 * Maps registry-style key paths onto INI files under a machine root and a user root, and reads and
 * writes named values in them. Every call cuts the key path with KeyComponents; MapFile then picks
 * the file from the first two components and SectionOf builds the section from the rest. Reads may
 * use either root. Writes go only to the user root, one at a time under writeLock_. lock_ guards
 * the two roots, which start from the XDG variables and can be replaced by SetRoots.
 */
#include "platform/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/IniFile.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace platform {

namespace {

// Splits on either slash and drops empty pieces, so "A//B\" gives [A, B]. A first component equal
// to "Software" in any case is removed, so "Software\Vendor\App" gives [Vendor, App].
std::vector<std::string> KeyComponents(std::string_view keyPath) {
    std::vector<std::string> components;
    std::string current;
    for (char c : keyPath) {
        if (c == '\\' || c == '/') {
            if (!current.empty()) components.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) components.push_back(current);
    if (!components.empty() && EqualsNoCase(components.front(), "Software")) components.erase(components.begin());
    return components;
}

// False only when nothing stands at `file` (a link to nothing counts as
// nothing): such a file may be written anew.
bool Exists(const std::string& file) {
    std::error_code ec;
    return std::filesystem::status(file, ec).type() != std::filesystem::file_type::not_found;
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

}  // namespace

Settings& Settings::Instance() {
    static Settings settings;
    return settings;
}

Settings::Settings() {
    std::string machine = EnvOr("XDG_CONFIG_DIRS", "/etc/xdg");
    // Only the first entry of the colon-separated list is kept, so "/etc/xdg:/usr/etc" gives
    // "/etc/xdg". With no colon, find returns npos and substr keeps the whole string.
    machine = machine.substr(0, machine.find(':'));
    machineRoot_ = machine;
    userRoot_ = EnvOr("XDG_CONFIG_HOME", JoinPath(EnvOr("HOME", "/tmp"), ".config"));
}

void Settings::SetRoots(const std::string& machineRoot, const std::string& userRoot) {
    std::lock_guard<std::mutex> g(lock_);
    machineRoot_ = machineRoot;
    userRoot_ = userRoot;
}

std::string Settings::Root(SettingsScope scope) const {
    std::lock_guard<std::mutex> g(lock_);
    return scope == SettingsScope::Machine ? machineRoot_ : userRoot_;
}

std::string Settings::FileOf(SettingsScope scope, std::string_view keyPath) const {
    return MapFile(Root(scope), keyPath);
}

// "Software\Vendor\App\Window" gives root/Vendor/App.ini, and "Vendor" alone gives
// root/Vendor.ini. A path with no components gives root/settings.ini.
std::string Settings::MapFile(const std::string& root, std::string_view keyPath) {
    const std::vector<std::string> components = KeyComponents(keyPath);
    std::string relative;
    if (components.size() >= 2) relative = JoinPath(components[0], components[1] + ".ini");
    else if (components.size() == 1) relative = components[0] + ".ini";
    else relative = "settings.ini";
    return JoinPath(root, relative);
}

// Components from the third on are joined by backslashes, so "Vendor\App\Window\Size" gives
// "Window\Size". With two or fewer components the last one is the section, so "Vendor\App" gives
// "App".
std::string Settings::SectionOf(std::string_view keyPath) {
    const std::vector<std::string> components = KeyComponents(keyPath);
    std::string section;
    for (size_t i = 2; i < components.size(); ++i) section += (section.empty() ? "" : "\\") + components[i];
    if (section.empty() && !components.empty()) section = components.back();
    return section;
}

bool Settings::Read(SettingsScope scope, std::string_view keyPath, std::string_view name, std::string& value) const {
    // Cleared first, so a false return leaves value empty. The Load result is not checked, and the
    // answer rests on ini.Read alone.
    value.clear();
    IniFile ini;
    ini.Load(FileOf(scope, keyPath));
    auto found = ini.Read(SectionOf(keyPath), name);
    if (!found) return false;
    value = *found;
    return true;
}

bool Settings::Write(std::string_view keyPath, std::string_view name, std::string_view value) {
    // Files are replaced by rename, so readers never see half a file; the
    // lock keeps two writers from losing each other's values.
    std::lock_guard<std::mutex> g(writeLock_);
    const std::string file = FileOf(SettingsScope::User, keyPath);
    IniFile ini;
    // A file that is there but cannot be read is left alone: written anew
    // from what could be read, it would lose every value it holds.
    if (!ini.Load(file) && Exists(file)) {
        std::fprintf(stderr, "Settings: %s cannot be read; %.*s is not written, so that its values are kept\n",
                     file.c_str(), static_cast<int>(name.size()), name.data());
        return false;
    }
    ini.Write(SectionOf(keyPath), name, value);
    return ini.Save(file);
}

// An empty result stands both for a missing name and for a stored empty value.
std::string Settings::Secret(std::string_view name) const {
    std::string value;
    Read(SettingsScope::Machine, kKeysPath, name, value);
    return value;
}

}  // namespace platform
