// The demo installation as scripts/run.sh makes it, in a test's folder:
// scripts/setup-demo.sh writes it, scripts/start-demo-sim.sh starts the
// simulated test head on a pseudo-terminal and names its converter in the
// demo's settings, and the settings are read from the demo's folders.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "controllers/discovery/LocalScan.h"
#include "platform/SerialLine.h"
#include "platform/Settings.h"

// What the program's scans reach in a test: the converters the settings
// name (probed on their devices), nothing on this machine's buses or ports.
inline LocalDevices NamedConvertersOnly() {
    LocalDevices devices;
    devices.listFtdi = [] {
        std::vector<localprobe::FtdiDevice> named;
        for (const auto& d : platform::NamedUsbDevices()) named.push_back({d.serialNumber, d.description});
        return named;
    };
    devices.probeFtdi = [](const std::string& serial, TProbeFrame& frame) {
        return localprobe::ProbeFtdiDevice(serial, frame);
    };
    devices.comPath = [](int) { return std::string("/nonexistent/ordwin-test-port"); };
    return devices;
}

class DemoInstallation {
public:
    ~DemoInstallation() { Stop(); }

    ::testing::AssertionResult Start(const std::filesystem::path& folder) {
        demo_ = folder / "demo";
        if (Output(std::string("ENCIPHER=" ENCIPHER_PROGRAM " " ORDWIN_SOURCE_DIR "/scripts/setup-demo.sh ") +
                   demo_.string())
                .empty())
            return ::testing::AssertionFailure() << "the demo setup failed";
        const std::string pid =
            Output(std::string(ORDWIN_SOURCE_DIR "/scripts/start-demo-sim.sh ") + demo_.string() + " " QTX_SIM_PROGRAM);
        if (pid.empty()) return ::testing::AssertionFailure() << "the simulator did not start";
        simulator_ = std::stoi(pid);
        platform::Settings::Instance().SetRoots((demo_ / "etc").string(), (demo_ / "config").string());
        return ::testing::AssertionSuccess();
    }
    void Stop() {
        if (simulator_ > 0) kill(simulator_, SIGTERM);
        simulator_ = 0;
    }
    const std::filesystem::path& Path() const { return demo_; }

private:
    static std::string Output(const std::string& command) {
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
            if (pclose(pipe) != 0) out.clear();
        }
        return out;
    }

    std::filesystem::path demo_;
    pid_t simulator_ = 0;
};
