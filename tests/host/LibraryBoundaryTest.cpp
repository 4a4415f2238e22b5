// libcalvex.so as the program loads it: every export resolves by its
// plain name, the null handle answers 0 across the boundary, and an
// engine without its interpreter does not open.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "GuiThreadHost.h"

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
        library = dlopen(CALVEX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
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

TEST_F(LoadedLibrary, OpenWithoutInterpreterGivesNullAndCanBeRetried) {
    VelApi api{Find<decltype(&velOpenEx)>("velOpenEx"), Find<decltype(&velClose)>("velClose"),
               Find<decltype(&velWndProc)>("velWndProc")};
    GuiThreadHost host(api);
    TesterConfigEntry configuration[2] = {};
    configuration[0].boardType = 6;
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(nullptr, api.openEx(host.Window(), nullptr, nullptr, nullptr, nullptr, nullptr, configuration));
}

}  // namespace
}  // namespace calvex::test
