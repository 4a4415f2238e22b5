// An engine opened through the exports with the real interpreter and parser
// on the standalone driver, a host thread for its window and the host
// recorder; scripts are written to a temporary folder and run or checked.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GuiThreadHost.h"
#include "HostRecorder.h"
#include "PerTestFolder.h"
#include "ScopedSeam.h"
#include "calvex/Calvex.h"
#include "host/InterpreterFactory.h"
#include "host/TestExecuter.h"
#include "interpreter/Interpreter.h"
#include "language/ScriptParserFactory.h"
#include "platform/Text.h"
#include "values/MapTable.h"

namespace calvex::test {

class ScriptFixture : public ::testing::Test {
protected:
    static constexpr int kSyntaxCheck = -1;
    static constexpr char kFolderPrefix[] = "language_";

    void SetUp() override {
        ConfigureBoard(configuration[0]);
        folder = testsupport::PerTestFolder(kFolderPrefix);
        std::filesystem::create_directories(folder);
        handle = velOpenEx(host.Window(), HostRecorder::OnFinished, HostRecorder::OnScriptStatus,
                           HostRecorder::OnLogLine, HostRecorder::OnStatus, HostRecorder::OnProgress, configuration);
        ASSERT_NE(nullptr, handle);
        host.Attach(handle);
    }
    // The dialogs of the interpreter: none unless a fixture brings its own.
    virtual ScriptDialogFactory Dialogs() { return nullptr; }
    // The board the engine opens: the standalone driver unless a fixture
    // brings its own.
    virtual void ConfigureBoard(TesterConfigEntry& entry) {
        entry.boardType = 6;
        entry.connectionKind = ConnectionStandalone;
    }
    void TearDown() override {
        host.Attach(nullptr);
        velClose(handle);
        MapTable().Clear();
        std::filesystem::remove_all(folder);
    }

    std::string Write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // Runs `text` as the one test of a run (or checks it with count -1) and
    // returns the session result.
    int Run(const std::string& text, int count = 1) {
        const std::u16string path = platform::ToUtf16(Write("script.tdl", text));
        const char16_t* scripts[] = {path.c_str()};
        const size_t before = recorder.Finished().size();
        EXPECT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, count, 0, 0));
        // Generous: sanitizer builds on a loaded machine run long scripts slowly.
        if (!recorder.WaitFinished(before + 1, 120000)) {
            ADD_FAILURE() << "the run did not finish";
            return -1;
        }
        return recorder.Finished().back().first;
    }
    int Check(const std::string& text) { return Run(text, kSyntaxCheck); }

    // The statement lines (kind 2) without their time stamps.
    std::vector<std::string> StatementLines() {
        std::vector<std::string> lines;
        for (const std::string& line : recorder.Texts(2)) {
            const size_t stamp = line.find("> ");
            const std::string text = stamp == std::string::npos ? line : line.substr(stamp + 2);
            if (text.rfind("(", 0) == 0) lines.push_back(text);
        }
        return lines;
    }
    // The statement lines of script line `number` (one per pass in a loop),
    // found by the number the line starts with: what a statement shows, a
    // number above all, may also stand in the banner's path or a time stamp.
    std::vector<std::string> StatementLinesAt(int number) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "(%3d) ", number);
        std::vector<std::string> lines;
        for (const std::string& line : StatementLines())
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    // Every line of `kind` that contains `part`.
    std::vector<std::string> LinesWith(const std::string& part, int kind = -1) {
        std::vector<std::string> found;
        for (const std::string& line : recorder.Texts(kind))
            if (line.find(part) != std::string::npos) found.push_back(line);
        return found;
    }
    TTestExecuter& Engine() { return *reinterpret_cast<TTestExecuter*>(handle); }

    HostRecorder recorder;
    GuiThreadHost host{LinkedApi()};
    TesterConfigEntry configuration[4] = {};
    std::filesystem::path folder;
    VelHandle handle = nullptr;
    testsupport::ScopedSeam<InterpreterFactory> interpreters_{
        DefaultInterpreterFactory(), [this](TTestExecuter& executer, TTesterHardware& hardware) {
            return std::make_unique<TInterpreter>(executer, hardware, MakeScriptParser, Dialogs());
        }};
};

}  // namespace calvex::test
