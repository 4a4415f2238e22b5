#include "shell/ProgramName.h"

#include "platform/Path.h"

std::string ProgramNameFromPath(std::string_view executablePath) {
    std::string name = platform::FileNameOf(executablePath);
    const std::string extension = platform::ExtensionOf(name);
    // A leading dot names a hidden file rather than starting an extension.
    if (extension.size() < name.size()) name.resize(name.size() - extension.size());
    return name;
}

std::string SettingsKeyOf(std::string_view programName) {
    return "Software\\Marnox\\" + std::string(programName) + "\\Settings\\";
}
