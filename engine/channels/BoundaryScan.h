// TBoundaryScan: one configured boundary-scan controller of an outside
// party, and the runs of its tool ("casconATE", started without a shell).
#pragma once

#include <string>

#include "channels/Process.h"
#include "channels/ScriptChannel.h"

namespace calvex {

class TBoundaryScan final : public TScriptChannel {
public:
    static constexpr const char* kTool = "casconATE";

    // The controller must be one of the supported names, exactly; otherwise
    // the error text names it and the result is false.
    bool Configure(const std::string& controller, const std::string& logFile);
    void SetOutput(TProcessOutput output) { output_ = std::move(output); }
    void SetAbortEvent(platform::Event* abort) { abort_ = abort; }

    // Runs the tool on project `project` and test `test`: false when it could
    // not start or was aborted (the process's error text either way). A tool that reports a failure
    // (exit code above 0) has its log file shown through the output.
    bool Run(const std::string& project, const std::string& test);
    int32_t ExitCode() const { return exitCode_; }
    bool Aborted() const { return aborted_; }
    const std::u16string& ErrorText() const { return errorText_; }
    const std::string& Controller() const { return controller_; }
    const std::string& LogFile() const { return logFile_; }

    void Close() {}
    // The run's abort event ends a running tool.
    void Abort() override {}
    // Controllers never outlive the script.
    int32_t GetAutoClose() const override { return 1; }

private:
    void ShowLogFile() const;

    std::string controller_;
    std::string logFile_;
    int32_t exitCode_ = 0;
    bool aborted_ = false;
    std::u16string errorText_;
    TProcessOutput output_;
    platform::Event* abort_ = nullptr;
};

}  // namespace calvex
