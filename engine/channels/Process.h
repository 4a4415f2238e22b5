// TProcess and RunProcess: an outside program started without a shell, its
// output handed back piece by piece, and a wait that the run's abort event
// ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "channels/InputQueue.h"
#include "platform/Event.h"
#include "platform/Process.h"

namespace calvex {

// Why a program did not run.
enum TProcessError : int32_t {
    kProcessNoError = 0,
    kProcessCannotExecute = 1,
    kProcessOutOfMemory = 2,
    kProcessNotFound = 3,
};

// The exit code of a program that was left running.
inline constexpr int32_t kProcessStillRunning = 259;

// Receives captured output on the engine thread, at most kOutputPiece bytes
// at a time.
using TProcessOutput = std::function<void(std::string_view text)>;

class TProcess {
public:
    static constexpr size_t kOutputPiece = 4096;

    void SetOutput(TProcessOutput output) { output_ = std::move(output); }
    // Queues one byte for the program's standard input; any thread, never
    // waits. Without a captured input, or once the program does not read,
    // the byte is dropped.
    void Input(uint8_t byte) { input_.Push(byte); }
    // The bytes given to Input that never reached the program.
    size_t LostInput() const { return input_.Lost(); }

    int32_t ExitCode() const { return exitCode_; }
    TProcessError ErrorKind() const { return errorKind_; }
    // True when the run's abort ended the program (or kept it from starting).
    bool Aborted() const { return aborted_; }
    // "Cannot Execute", "Out of memory", "Command not found" or "UNKNOWN" by
    // the error kind; kept in the record too.
    const std::u16string& ErrorText();

private:
    friend bool RunProcess(TProcess&, const std::vector<std::string>&, const std::string&, platform::Event*, bool,
                           bool);

    platform::ChildProcess child_;
    TInputQueue input_;
    TProcessOutput output_;
    int32_t exitCode_ = 0;
    TProcessError errorKind_ = kProcessNoError;
    bool aborted_ = false;
    std::u16string errorText_;
};

// Starts `argv` (the program first, searched on PATH) in `directory`. With
// `wait` it waits for the program's end, and with `capture` too its output
// and error go to the output callback; an `abort` event (may be null) that
// is set ends the program at once. Without `wait` nothing is captured and
// the program is left running. True when the program ran to its end (or
// was left running); false when it could not start or was aborted.
bool RunProcess(TProcess& process, const std::vector<std::string>& argv, const std::string& directory,
                platform::Event* abort, bool capture, bool wait);
// The same for a command line, split into words without a shell.
bool RunProcess(TProcess& process, const std::string& commandLine, const std::string& directory, platform::Event* abort,
                bool capture, bool wait);

}  // namespace calvex
