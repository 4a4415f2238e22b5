// Records what the engine hands its host through the five callbacks, with
// the thread of each call. The callbacks are plain function pointers, so
// one recorder at a time is reachable through Current().
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Recorder.h"
#include "ScopedSeam.h"

#include "calvex/Calvex.h"
#include "host/TestExecuter.h"
#include "platform/Event.h"
#include "platform/Text.h"
#include "platform/Thread.h"

namespace calvex::test {

struct LogLine {
    std::string text;
    int kind;
    std::string thread;
    // When the host received it.
    std::chrono::steady_clock::time_point time = std::chrono::steady_clock::now();
};

class HostRecorder {
public:
    static HostRecorder* Current() { return current_; }

    static void OnFinished(int result, int seconds) { current_->finished_.Add({result, seconds}); }
    static void OnScriptStatus(int index, int status) {
        current_->statuses_.Add({index, status});
        if (current_->scriptStatusHook_) current_->scriptStatusHook_(index, status);
    }
    static void OnLogLine(const char16_t* text, int kind, int) {
        const std::string line = platform::ToUtf8(platform::FromNullable(text));
        current_->lines_.Add({line, kind, platform::ThreadName()});
        if (current_->lineHook_) current_->lineHook_(line);
    }
    static void OnStatus(int connected, int moduleId, int placed, int cover, int serial, int firmware, const char16_t*,
                         const char16_t*) {
        current_->reports_.Add({connected, moduleId, placed, cover, serial, firmware});
    }
    static void OnProgress(const char16_t*, int) {}

    static THostCallbacks Callbacks() { return {OnFinished, OnScriptStatus, OnLogLine, OnStatus, OnProgress}; }

    std::vector<LogLine> Lines() { return lines_.Items(); }
    std::vector<std::string> Texts(int kind = -1) {
        std::vector<std::string> texts;
        for (const LogLine& line : Lines())
            if (kind < 0 || line.kind == kind) texts.push_back(line.text);
        return texts;
    }
    std::vector<std::pair<int, int>> Statuses() { return statuses_.Items(); }
    std::vector<std::pair<int, int>> Finished() { return finished_.Items(); }
    std::vector<std::vector<int>> Reports() { return reports_.Items(); }

    // Runs on the executer thread at each script status, before the run
    // goes on: a test acts on the board between the statements of a run.
    // Set it while no run is in progress.
    void SetScriptStatusHook(std::function<void(int index, int status)> hook) { scriptStatusHook_ = std::move(hook); }
    // Runs on the logging thread at each line, before that thread goes on.
    // Set it before the engine opens.
    void SetLineHook(std::function<void(const std::string& line)> hook) { lineHook_ = std::move(hook); }

    // True once the status reports after the first `from` make `connected`
    // the last state reported.
    bool WaitForConnected(bool connected, size_t from = 0, int ms = 5000) {
        return reports_.WaitUntil(
            [&](const std::vector<std::vector<int>>& reports) {
                return reports.size() > from && (reports.back()[0] != 0) == connected;
            },
            ms);
    }
    size_t ReportCount() { return reports_.Items().size(); }

    // True once OnFinished has come `count` times.
    bool WaitFinished(size_t count, int ms = 5000) { return finished_.WaitFor(count, ms); }

    // True once a line containing `part` has come.
    bool WaitForLine(const std::string& part, int ms = 5000) {
        return lines_.WaitUntil(
            [&](const std::vector<LogLine>& lines) {
                for (const LogLine& line : lines)
                    if (line.text.find(part) != std::string::npos) return true;
                return false;
            },
            ms);
    }

private:
    static inline HostRecorder* current_ = nullptr;
    // The callbacks reach this recorder while it lives.
    testsupport::ScopedSeam<HostRecorder*> reachable_{current_, this};
    testsupport::Recorder<LogLine> lines_;
    testsupport::Recorder<std::pair<int, int>> statuses_;
    testsupport::Recorder<std::pair<int, int>> finished_;
    testsupport::Recorder<std::vector<int>> reports_;
    std::function<void(int, int)> scriptStatusHook_;
    std::function<void(const std::string&)> lineHook_;
};

}  // namespace calvex::test
