// libcalvex.so as the program loads it: every export resolves by its
// plain name, the null handle answers 0 across the boundary, and an engine
// opened through it runs a script with its own interpreter.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Text.h"

#include "GuiThreadHost.h"
#include "Recorder.h"

namespace calvex::test {
namespace {

const char* const kExports[] = {
    "velOpenLight", "velOpenEx", "velClose", "velWndProc", "velSetRepairFn", "velSetDebugFn", "velSetKeyValueFn",
    "velSetSetActiveBoardFn", "velSetBoard", "velSetHexFile", "velGetHexFile", "velSetKey", "velExecuteTests",
    "velAbort", "velExecuteMapCommands", "velGetQtxBoardName", "velGetQtxSerialNumber", "velGetQtxSerialNumberEx",
    "velGetQtxHardwareVersion", "velGetQtxHardwareVersionEx", "velGetExpansionBoardId", "velGetQtxFirmwareVersion",
    "velGetQtxFirmwareVersionEx", "velGetQtxBoardDetect", "velGetQtxBoardDetectEx", "velGetQtxConnected",
    "velGetQtxConnectedEx", "velShowManualScreen", "velUpdateFirmware", "velNewInput", "velDebugger"};

class LoadedLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept mapped after dlclose, as a host keeps it: the libraries it
        // pulls in (Qt among them) allocate once at load and free nothing
        // at unload, which would read as a leak from an unknown module.
        library = dlopen(CALVEX_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_NE(nullptr, library) << dlerror();
    }
    void TearDown() override {
        if (library) dlclose(library);
    }
    template <class F>
    F Find(const char* name) {
        return reinterpret_cast<F>(dlsym(library, name));
    }
    void* library = nullptr;
};

TEST_F(LoadedLibrary, EveryExportResolves) {
    for (const char* name : kExports) EXPECT_NE(nullptr, dlsym(library, name)) << name;
}

TEST_F(LoadedLibrary, NullHandleAcrossTheBoundary) {
    EXPECT_EQ(0, Find<decltype(&velSetKey)>("velSetKey")(nullptr, u"ModuleId", u"1"));
    EXPECT_EQ(0, Find<decltype(&velGetQtxSerialNumber)>("velGetQtxSerialNumber")(nullptr));
    Find<decltype(&velClose)>("velClose")(nullptr);
    Find<decltype(&velWndProc)>("velWndProc")(nullptr, nullptr);
}

// The callbacks are plain functions: what they receive goes here.
testsupport::Recorder<int> results;
testsupport::Recorder<std::string> lines;

void OnFinished(int result, int) { results.Add(result); }
void OnLogLine(const char16_t* text, int, int) { lines.Add(platform::ToUtf8(platform::FromNullable(text))); }

TEST_F(LoadedLibrary, OpenedEngineRunsAScript) {
    VelApi api{Find<decltype(&velOpenEx)>("velOpenEx"), Find<decltype(&velClose)>("velClose"),
               Find<decltype(&velWndProc)>("velWndProc")};
    auto execute = Find<decltype(&velExecuteTests)>("velExecuteTests");
    GuiThreadHost host(api);
    TesterConfigEntry configuration[2] = {};
    configuration[0].boardType = 6;
    configuration[0].connectionKind = ConnectionStandalone;
    VelHandle handle = api.openEx(host.Window(), OnFinished, nullptr, OnLogLine, nullptr, nullptr, configuration);
    ASSERT_NE(nullptr, handle);
    host.Attach(handle);

    const auto path = std::filesystem::temp_directory_path() / ("loaded-" + std::to_string(getpid()) + ".tdl");
    std::ofstream(path) << "VAR #n = 0;\r\nFOR #i { 1 .. 3 }\r\n  #n = #n + #i;\r\nENDFOR;\r\nLOG \"sum #n#\";\r\n";
    const std::u16string script = platform::ToUtf16(path.string());
    const char16_t* scripts[] = {script.c_str()};
    ASSERT_EQ(1, execute(handle, u"", u"", u"", scripts, 1, 0, 0));
    ASSERT_TRUE(results.WaitFor(1, 5000));
    EXPECT_EQ(results.Items(), std::vector<int>{0});
    bool logged = false;
    for (const std::string& line : lines.Items()) logged = logged || line.find("sum 6") != std::string::npos;
    EXPECT_TRUE(logged);
    host.Attach(nullptr);
    api.close(handle);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace calvex::test
