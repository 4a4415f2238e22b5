/*
 * Writes one user setting and shows a refusal at most once per settings file, until a write to
 * that file succeeds again.
 */
#include "base/UserSettings.h"

#include <QString>
#include <set>
#include <string>

#include "base/AppStrings.h"
#include "base/Utilities.h"
#include "platform/Settings.h"

namespace {

// Files whose refusal the person has been told of.
std::set<std::string>& ToldFiles() {
    // Holds resolved file paths rather than key paths, so two key paths stored in one file share a
    // single notice.
    static std::set<std::string> told;
    return told;
}

}  // namespace

bool WriteUserSetting(std::string_view keyPath, std::string_view name, std::string_view value, RefusalNotice notice) {
    platform::Settings& settings = platform::Settings::Instance();
    const std::string file = settings.FileOf(platform::SettingsScope::User, keyPath);
    if (settings.Write(keyPath, name, value)) {
        ToldFiles().erase(file);
        return true;
    }
    // insert's second is false when the file was already told, so a repeated refusal stays silent.
    if (notice == RefusalNotice::kTellOnce && ToldFiles().insert(file).second)
        ShowErrorMessage(AppText::kSettingsNotSaved,
                         QString::fromUtf8(AppStrings().Format(AppText::kSettingsNotSaved, file.c_str())));
    return false;
}
