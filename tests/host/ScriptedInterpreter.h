// A stand-in interpreter for the executer's tests: records every call with
// its thread and answers each script path with a scripted result, after an
// optional action (a wait, a log line, an exception).
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/InterpreterFactory.h"
#include "host/TestExecuter.h"
#include "platform/Event.h"
#include "platform/Text.h"
#include "platform/Thread.h"

namespace calvex::test {

struct ParseCall {
    std::string path;
    bool reset;
    TParseMode mode;
    int testNumber;
    int testCount;
    std::string thread;
};

struct Script {
    int result = kScriptOk;
    std::function<void(TTestExecuter&)> action;
};

class ScriptedInterpreter : public IScriptInterpreter {
public:
    explicit ScriptedInterpreter(TTestExecuter& executer) : executer_(executer) {}

    void SetScript(const std::string& path, Script script) {
        std::lock_guard lock(lock_);
        scripts_[path] = std::move(script);
    }

    int ParseScript(const std::u16string& path, bool reset, TParseMode mode, int testNumber, int testCount) override {
        const std::string name = platform::ToUtf8(path);
        Script script;
        {
            std::lock_guard lock(lock_);
            parses.push_back({name, reset, mode, testNumber, testCount, platform::ThreadName()});
            if (auto it = scripts_.find(name); it != scripts_.end()) script = it->second;
        }
        if (script.action) script.action(executer_);
        return script.result;
    }
    void Reset(bool full) override { Record("Reset(" + std::to_string(full) + ")"); }
    void BeginRun() override { Record("BeginRun"); }
    void CloseAllChannels(bool all) override {
        Record("CloseAllChannels(" + std::to_string(all) + ")");
        if (all && onRunClosing) onRunClosing(executer_);
        if (all) runClosed.Set();
    }
    void Abort() override {
        Record("Abort");
        if (onAbort) onAbort();
    }
    void NewInput(uint8_t character) override { Record("NewInput(" + std::to_string(character) + ")"); }
    int SetOrderData(const std::u16string& name, const std::u16string& value) override {
        Record("SetOrderData(" + platform::ToUtf8(name) + "=" + platform::ToUtf8(value) + ")");
        return 7;
    }
    void HandleRequest(int code) override {
        Record("HandleRequest(" + std::to_string(code) + ")");
        std::lock_guard lock(lock_);
        requestThreads_.push_back(platform::ThreadName());
        requestHandled.Set();
    }
    std::vector<std::string> RequestThreads() {
        std::lock_guard lock(lock_);
        return requestThreads_;
    }
    void ReportHardwareError(const std::u16string& text) override {
        Record("HardwareError(" + platform::ToUtf8(text) + ")");
    }
    bool BoardDetectionActive() const override { return boardDetection; }
    void AddBreakpoint(const std::u16string& file, int line) override {
        Record("AddBreakpoint(" + platform::ToUtf8(file) + "," + std::to_string(line) + ")");
    }
    void RemoveBreakpoint(const std::u16string& file, int line) override {
        Record("RemoveBreakpoint(" + platform::ToUtf8(file) + "," + std::to_string(line) + ")");
    }
    void ClearBreakpoints() override { Record("ClearBreakpoints"); }

    std::vector<ParseCall> Parses() {
        std::lock_guard lock(lock_);
        return parses;
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(lock_);
        return calls;
    }
    bool boardDetection = false;
    // Runs on the aborting thread as the interpreter is told to abort; set
    // it while no run is in progress.
    std::function<void()> onAbort;
    // Runs on the executer as a run closes all its channels, at its end.
    std::function<void(TTestExecuter&)> onRunClosing;
    // Set when a run closes all channels, right before it ends.
    platform::Event runClosed{false, false};
    platform::Event requestHandled{false, false};

private:
    void Record(std::string call) {
        std::lock_guard lock(lock_);
        calls.push_back(std::move(call));
    }

    TTestExecuter& executer_;
    std::mutex lock_;
    std::map<std::string, Script> scripts_;
    std::vector<ParseCall> parses;
    std::vector<std::string> calls;
    std::vector<std::string> requestThreads_;
};

// A factory that makes a ScriptedInterpreter and leaves it in `made`.
inline InterpreterFactory ScriptedInterpreterFactory(ScriptedInterpreter*& made) {
    return [&made](TTestExecuter& executer, TTesterHardware&) {
        auto interpreter = std::make_unique<ScriptedInterpreter>(executer);
        made = interpreter.get();
        return interpreter;
    };
}

}  // namespace calvex::test
