// What a test can see of its own process: its threads by name, and a wait
// for a condition that no event announces (such as a thread leaving /proc).
#pragma once

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace testprocess {

inline std::vector<std::string> ThreadNames() {
    std::vector<std::string> names;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::getline(comm, names.emplace_back());
        }
        closedir(d);
    }
    return names;
}

inline int ThreadCount() { return static_cast<int>(ThreadNames().size()); }

inline int ThreadsNamed(const std::string& name) {
    const std::vector<std::string> names = ThreadNames();
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// Checks every few ms until `condition` holds or `ms` passed.
template <typename F>
bool Eventually(F condition, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace testprocess
