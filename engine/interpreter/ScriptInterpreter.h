// IScriptInterpreter: what the test executer needs of the interpreter. The
// executer owns one, created through the host's InterpreterFactory once
// the tester hardware exists, and drives every script of a run through
// ParseScript on its worker thread.
#pragma once

#include <cstdint>
#include <string>

namespace calvex {

// How ParseScript treats the statements it builds.
enum class TParseMode { Execute, ParseOnly, MapCommands };

// Results of ParseScript.
enum TScriptResult : int { kScriptOk = 0, kScriptFailed = 1, kScriptStop = 2 };

class IScriptInterpreter {
public:
    virtual ~IScriptInterpreter() = default;

    // Worker thread: parses (and by `mode` runs) one script file.
    virtual int ParseScript(const std::u16string& path, bool reset, TParseMode mode, int testNumber,
                            int testCount) = 0;
    // Worker thread: fresh state for a run; `full` false keeps the
    // variables of a re-run.
    virtual void Reset(bool full) = 0;
    // Worker thread, before a run's first script: an abort meant for an
    // earlier run (or for no run) is forgotten.
    virtual void BeginRun() = 0;
    virtual void CloseAllChannels(bool all) = 0;
    // Any thread: ends the running script as soon as it can.
    virtual void Abort() = 0;
    virtual void NewInput(uint8_t character) = 0;
    // The operator and order data that velSetKey passes on.
    virtual int SetOrderData(const std::u16string& name, const std::u16string& value) = 0;
    // GUI thread: dialog requests (calibrate, question, show and hide message).
    virtual void HandleRequest(int code) = 0;
    // Driver threads: a hardware notice that fails the running test; logs
    // `text` as a notice and counts an error without a message.
    virtual void ReportHardwareError(const std::u16string& text) = 0;
    // True while a script watches the board-detect input.
    virtual bool BoardDetectionActive() const = 0;
    virtual void AddBreakpoint(const std::u16string& file, int line) = 0;
    virtual void RemoveBreakpoint(const std::u16string& file, int line) = 0;
    virtual void ClearBreakpoints() = 0;
};

}  // namespace calvex
