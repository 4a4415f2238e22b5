// The settings roots in a fresh folder for one test, so that port and
// library names map only as the test says.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Settings.h"

namespace calvex::test {

class SettingsFolder {
public:
    SettingsFolder() {
        char pattern[] = "/tmp/channel-settings-XXXXXX";
        root_ = ::mkdtemp(pattern);
        std::filesystem::create_directories(root_ / "machine/Marnox");
        platform::Settings::Instance().SetRoots(root_ / "machine", root_ / "user");
    }
    ~SettingsFolder() { std::filesystem::remove_all(root_); }
    // Machine-wide Ordwin.ini text ("[Ports]\nCOM5=/dev/pts/3\n").
    void WriteMachine(const std::string& text) { std::ofstream(root_ / "machine/Marnox/Ordwin.ini") << text; }
    // The machine's keys ("[Keys]\nName=value\n").
    void WriteKeys(const std::string& text) { std::ofstream(root_ / "machine/Marnox/Keys.ini") << text; }

private:
    std::filesystem::path root_;
};

}  // namespace calvex::test
