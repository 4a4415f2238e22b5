// Records what the engine hands its host through the five callbacks, with
// the thread of each call. The callbacks are plain function pointers, so
// one recorder at a time is reachable through Current().
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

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
};

class HostRecorder {
public:
    HostRecorder() { current_ = this; }
    ~HostRecorder() { current_ = nullptr; }
    static HostRecorder* Current() { return current_; }

    static void OnFinished(int result, int seconds) {
        std::lock_guard lock(current_->lock_);
        current_->finished.push_back({result, seconds});
        current_->finishedChanged_.notify_all();
    }
    static void OnScriptStatus(int index, int status) {
        std::lock_guard lock(current_->lock_);
        current_->statuses.push_back({index, status});
    }
    static void OnLogLine(const char16_t* text, int kind, int) {
        std::lock_guard lock(current_->lock_);
        current_->lines.push_back({platform::ToUtf8(platform::FromNullable(text)), kind, platform::ThreadName()});
        current_->lineAdded_.notify_all();
    }
    static void OnStatus(int connected, int moduleId, int placed, int cover, int serial, int firmware,
                         const char16_t* boardName, const char16_t*) {
        std::lock_guard lock(current_->lock_);
        current_->reports.push_back({connected, moduleId, placed, cover, serial, firmware});
        current_->boardNames.push_back(platform::ToUtf8(platform::FromNullable(boardName)));
    }
    static void OnProgress(const char16_t*, int) {}

    static THostCallbacks Callbacks() { return {OnFinished, OnScriptStatus, OnLogLine, OnStatus, OnProgress}; }

    std::vector<LogLine> Lines() {
        std::lock_guard lock(lock_);
        return lines;
    }
    std::vector<std::string> Texts(int kind = -1) {
        std::vector<std::string> texts;
        for (const LogLine& line : Lines())
            if (kind < 0 || line.kind == kind) texts.push_back(line.text);
        return texts;
    }
    std::vector<std::pair<int, int>> Statuses() {
        std::lock_guard lock(lock_);
        return statuses;
    }
    std::vector<std::pair<int, int>> Finished() {
        std::lock_guard lock(lock_);
        return finished;
    }
    std::vector<std::vector<int>> Reports() {
        std::lock_guard lock(lock_);
        return reports;
    }

    // True once OnFinished has come `count` times.
    bool WaitFinished(size_t count, int ms = 5000) {
        std::unique_lock lock(lock_);
        return finishedChanged_.wait_for(lock, std::chrono::milliseconds(ms),
                                         [&] { return finished.size() >= count; });
    }

    // True once a line containing `part` has come.
    bool WaitForLine(const std::string& part, int ms = 5000) {
        std::unique_lock lock(lock_);
        return lineAdded_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            for (const LogLine& line : lines)
                if (line.text.find(part) != std::string::npos) return true;
            return false;
        });
    }

private:
    static inline HostRecorder* current_ = nullptr;
    std::mutex lock_;
    std::condition_variable finishedChanged_;
    std::condition_variable lineAdded_;
    std::vector<LogLine> lines;
    std::vector<std::pair<int, int>> statuses;
    std::vector<std::pair<int, int>> finished;
    std::vector<std::vector<int>> reports;
    std::vector<std::string> boardNames;
};

}  // namespace calvex::test
