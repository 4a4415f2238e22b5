#include "channels/SoundPlayerCommand.h"

#include "channels/VisaDll.h"
#include "platform/Process.h"
#include "platform/Settings.h"

namespace calvex {

std::vector<std::string> SoundPlayerCommand() {
    auto& settings = platform::Settings::Instance();
    // Each settings scope is read into the same string, which is checked for being non-empty right
    // after each read.
    std::string command;
    // A user setting overrides the machine-wide one, and an empty value counts as unset, so the
    // ALSA default applies.
    for (auto scope : {platform::SettingsScope::User, platform::SettingsScope::Machine})
        if (settings.Read(scope, kVisaSettingsPath, kSoundPlayerValue, command) && !command.empty())
            return platform::SplitCommandLine(command);
    return platform::SplitCommandLine(kDefaultSoundPlayer);
}

}  // namespace calvex
