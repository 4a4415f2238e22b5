/*
 * Reads machine-wide settings and writes user settings under one key path, and resolves the data
 * directory once, caching it in dataDir_.
 */
#include "base/Options.h"

#include <cstdlib>

#include "base/UserSettings.h"
#include "platform/Path.h"
#include "platform/Settings.h"

namespace {

std::string DataHome() {
    // XDG_DATA_HOME when it is set and not empty, else $HOME/.local/share, with /tmp used when
    // HOME is unset or empty.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    return platform::JoinPath(home && *home ? home : "/tmp", ".local/share");
}

}  // namespace

TOptions::TOptions(std::string keyPath, std::string programName)
    : keyPath_(std::move(keyPath)), programName_(std::move(programName)) {}

bool TOptions::ReadRegistryString(const std::string& name, std::string& value) const {
    return platform::Settings::Instance().Read(platform::SettingsScope::Machine, keyPath_, name, value);
}

void TOptions::WriteRegistryString(const std::string& name, const std::string& value) {
    WriteUserSetting(keyPath_, name, value);
}

const std::string& TOptions::DataDir() {
    if (dataDir_) return *dataDir_;
    auto& settings = platform::Settings::Instance();
    std::string value;
    if (settings.Read(platform::SettingsScope::User, keyPath_, "DataDir", value) && !value.empty()) {
        dataDir_ = value;
    } else if (ReadRegistryString("DataDir", value) && !value.empty()) {
        dataDir_ = value;
    } else {
        // With the program name "Tester" this is <data home>/Marnox/Tester. Writing it as the
        // user's value lets later starts take the first branch.
        dataDir_ = platform::JoinPath(DataHome(), "Marnox/" + programName_);
        WriteRegistryString("DataDir", *dataDir_);
    }
    return *dataDir_;
}
