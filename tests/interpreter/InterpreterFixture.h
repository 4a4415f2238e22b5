// An engine opened through the exports, with the real interpreter over the
// line parser, a host GUI thread that hands requests back through
// velWndProc, and scripts written to a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../host/GuiThreadHost.h"
#include "../host/HostRecorder.h"
#include "LineParser.h"
#include "PerTestFolder.h"
#include "Recorder.h"
#include "ScopedSeam.h"
#include "calvex/Calvex.h"
#include "host/TestExecuter.h"

namespace calvex::test {

struct DebugNotice {
    std::string file;
    int line;
    int state;
    std::string thread;
};

// The debug callback is a plain function: one recorder at a time.
class DebugRecorder {
public:
    DebugRecorder() { current_ = this; }
    ~DebugRecorder() { current_ = nullptr; }

    static void OnDebug(const char16_t* file, int line, int state) {
        current_->notices_.Add({platform::ToUtf8(platform::FromNullable(file)), line, state, platform::ThreadName()});
    }
    // Waits until `count` notices have come; returns them.
    std::vector<DebugNotice> WaitFor(size_t count, int ms = 5000) {
        notices_.WaitFor(count, ms);
        return notices_.Items();
    }

private:
    static inline DebugRecorder* current_ = nullptr;
    testsupport::Recorder<DebugNotice> notices_;
};

class InterpreterFixture : public ::testing::Test {
protected:
    static constexpr char kFolderPrefix[] = "interp_";

    void SetUp() override {
        configuration[0].boardType = 6;
        configuration[0].connectionKind = ConnectionStandalone;
        handle = velOpenEx(gui.Window(), HostRecorder::OnFinished, HostRecorder::OnScriptStatus,
                           HostRecorder::OnLogLine, HostRecorder::OnStatus, HostRecorder::OnProgress, configuration);
        ASSERT_NE(handle, nullptr);
        gui.Attach(handle);
        velSetDebugFn(handle, DebugRecorder::OnDebug);
        folder = testsupport::PerTestFolder(kFolderPrefix);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        gui.Attach(nullptr);
        velClose(handle);
        std::filesystem::remove_all(folder);
    }

    std::u16string Script(const std::string& name, const std::string& text) {
        std::ofstream(folder / name) << text;
        return platform::ToUtf16((folder / name).string());
    }
    // Runs one test script and waits for the run to end.
    void Run(const std::u16string& script, size_t finishedCount = 1) {
        const char16_t* scripts[] = {script.c_str()};
        ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0));
        ASSERT_TRUE(host.WaitFinished(finishedCount));
    }
    bool HasLine(const std::string& text) {
        for (const std::string& line : host.Texts())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    HostRecorder host;
    DebugRecorder debug;
    StatementTrace trace;
    GuiThreadHost gui{LinkedApi()};
    TesterConfigEntry configuration[2] = {};
    VelHandle handle = nullptr;
    TInterpreter* interpreter = nullptr;
    std::filesystem::path folder;
    testsupport::ScopedSeam<InterpreterFactory> interpreters_{
        DefaultInterpreterFactory(), [this](TTestExecuter& executer, TTesterHardware& hardware) {
            auto made = std::make_unique<TInterpreter>(
                executer, hardware, [this](TInterpreter& i) { return std::make_unique<LineParser>(i, trace); });
            interpreter = made.get();
            return made;
        }};
};

}  // namespace calvex::test
