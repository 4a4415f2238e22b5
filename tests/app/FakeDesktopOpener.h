// The desktop's opener ("xdg-open") of a test: a script first on PATH that
// notes the arguments of each run (its command line but the name), a line each, and ends with the test's exit status,
// as the real one does when no program takes the file. A held opener ends
// only when the test releases it.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ScopedEnvironment.h"

class FakeDesktopOpener {
public:
    FakeDesktopOpener(const std::filesystem::path& folder, int exitCode, bool held = false)
        : folder_(folder / "opener") {
        std::filesystem::create_directories(folder_);
        std::filesystem::remove(Record());
        std::filesystem::remove(Gate());
        if (held) mkfifo(Gate().c_str(), 0600);
        const std::filesystem::path script = folder_ / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << Record().string() << "'\n"
                              << (held ? "read line < '" + Gate().string() + "'\n" : std::string())
                              << (exitCode == 0 ? "" : "echo 'x-terminal-emulator: not found' >&2\n") << "exit "
                              << exitCode << "\n";
        chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        path_ = std::make_unique<ScopedEnvironment>("PATH", folder_.string() + ":" + (path ? path : ""));
    }

    // What the opener was given, in the order its runs wrote it.
    std::vector<std::string> Opened() const {
        std::ifstream in(Record());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Lets one held run end; it waits for that run to reach its gate.
    void Release() const { std::ofstream(Gate()) << "go\n"; }

private:
    std::filesystem::path Record() const { return folder_ / "opened"; }
    std::filesystem::path Gate() const { return folder_ / "gate"; }

    std::filesystem::path folder_;
    std::unique_ptr<ScopedEnvironment> path_;
};
