// The desktop's opener ("xdg-open") of a test: a script first on PATH that
// notes the file it was given and ends with the test's exit status, as the
// real one does when no program takes the file.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ScopedEnvironment.h"

class FakeDesktopOpener {
public:
    FakeDesktopOpener(const std::filesystem::path& folder, int exitCode) : folder_(folder / "opener") {
        std::filesystem::create_directories(folder_);
        const std::filesystem::path script = folder_ / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << Record().string() << "'\n"
                              << (exitCode == 0 ? "" : "echo 'x-terminal-emulator: not found' >&2\n") << "exit "
                              << exitCode << "\n";
        chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        path_ = std::make_unique<ScopedEnvironment>("PATH", folder_.string() + ":" + (path ? path : ""));
    }

    // The file the opener was given; "" before it ran.
    std::string Opened() const {
        std::ifstream in(Record());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path Record() const { return folder_ / "opened"; }

    std::filesystem::path folder_;
    std::unique_ptr<ScopedEnvironment> path_;
};
