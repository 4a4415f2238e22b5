// The program's settings: one key path per program name, read machine-wide
// and written for the user, and the data directory resolved once.
#pragma once

#include <optional>
#include <string>

class TOptions {
public:
    TOptions(std::string keyPath, std::string programName);

    // Machine-wide value; sets `value` to "" first. False when missing.
    bool ReadRegistryString(const std::string& name, std::string& value) const;
    // User value; a file that refuses it is told to the person (once).
    void WriteRegistryString(const std::string& name, const std::string& value);

    // The data directory every screen uses: the user's "DataDir", else the
    // machine-wide one, else <data home>/Marnox/<program>, which is then
    // written for the user so later starts find it.
    const std::string& DataDir();

    const std::string& KeyPath() const { return keyPath_; }

private:
    std::string keyPath_;
    std::string programName_;
    std::optional<std::string> dataDir_;
};
