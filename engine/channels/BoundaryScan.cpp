/*
 * Checks a boundary-scan controller name against a fixed list and runs the scan tool as a child
 * process. Run hands the output callback and abort event to the process and records the exit code
 * and abort state. When the tool exits above 0, Run copies the log file stored by Configure
 * through the same output callback.
 */
#include "channels/BoundaryScan.h"

#include <array>
#include <fstream>

#include "texts/EngineStrings.h"

namespace calvex {

namespace {

// Names are compared exactly, including case.
constexpr std::array kControllers = {"GOEPEL_UCM1149", "GOEPEL_UCM3070", "GOEPEL_PICOTAB"};

}  // namespace

bool TBoundaryScan::Configure(const std::string& controller, const std::string& logFile) {
    for (const char* supported : kControllers) {
        if (controller != supported) continue;
        controller_ = controller;
        logFile_ = logFile;
        return true;
    }
    // A rejected name leaves the earlier controller and log file in place.
    errorText_ = EngineStrings().Format16(EngineText::kScanControllerNotSupported, controller.c_str());
    return false;
}

bool TBoundaryScan::Run(const std::string& project, const std::string& test) {
    TProcess process;
    process.SetOutput(output_);
    const bool ran = RunProcess(process, {kTool, "-u", project, "-t", test, "-xt"}, ".", abort_, true, true);
    aborted_ = process.Aborted();
    if (!ran) {
        errorText_ = process.ErrorText();
        return false;
    }
    exitCode_ = process.ExitCode();
    if (exitCode_ < 0) return false;  // its end could not be learned
    if (exitCode_ > 0) ShowLogFile();
    return true;
}

// The tool's own log explains a failure; it is read here, never through a
// command interpreter.
void TBoundaryScan::ShowLogFile() const {
    std::ifstream file(logFile_, std::ios::binary);
    // With no log file or no output callback, nothing is shown. The loop also sends the last
    // partial piece, whose size comes from gcount.
    if (!file || !output_) return;
    char piece[TProcess::kOutputPiece];
    while (file.read(piece, sizeof piece) || file.gcount() > 0) output_({piece, static_cast<size_t>(file.gcount())});
}

}  // namespace calvex
