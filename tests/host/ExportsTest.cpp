// The vel... functions: the null handle, one engine per process, the
// request filter of velWndProc, keys and input characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ExportsFixture.h"
#include "platform/WindowMessage.h"

namespace calvex::test {
namespace {

TEST(NullHandle, EveryExportDoesNothingAndAnswersZero) {
    char16_t out[8] = {u'x', 0};
    const char16_t* scripts[] = {u"a.tst"};
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"velSetHexFile", [] { return velSetHexFile(nullptr, 0, u"f.hex"); }},
        {"velSetKey", [] { return velSetKey(nullptr, u"ModuleId", u"3"); }},
        {"velExecuteTests", [&] { return velExecuteTests(nullptr, u"", u"", u"", scripts, 1, 0, 0); }},
        {"velExecuteMapCommands", [] { return velExecuteMapCommands(nullptr, u"a", u"b"); }},
        {"velGetQtxSerialNumber", [] { return velGetQtxSerialNumber(nullptr); }},
        {"velGetQtxSerialNumberEx", [] { return velGetQtxSerialNumberEx(nullptr, 1); }},
        {"velGetQtxHardwareVersion", [] { return velGetQtxHardwareVersion(nullptr); }},
        {"velGetQtxHardwareVersionEx", [] { return velGetQtxHardwareVersionEx(nullptr, 1); }},
        {"velGetExpansionBoardId", [] { return velGetExpansionBoardId(nullptr); }},
        {"velGetQtxFirmwareVersion", [] { return velGetQtxFirmwareVersion(nullptr); }},
        {"velGetQtxFirmwareVersionEx", [] { return velGetQtxFirmwareVersionEx(nullptr, 1); }},
        {"velGetQtxBoardDetect", [] { return velGetQtxBoardDetect(nullptr); }},
        {"velGetQtxBoardDetectEx", [] { return velGetQtxBoardDetectEx(nullptr, 1); }},
        {"velGetQtxConnected", [] { return velGetQtxConnected(nullptr); }},
        {"velGetQtxConnectedEx", [] { return velGetQtxConnectedEx(nullptr, 1); }},
        {"velUpdateFirmware", [] { return velUpdateFirmware(nullptr, 0); }},
        {"void exports", [&] {
             velClose(nullptr);
             // This message has wParam 1, the shape of an engine request. So it is the null
             // handle, not the request filter, that must keep it from reaching an engine.
             VelWindowMessage message{0xC000, 1, 3, 0};
             velWndProc(nullptr, &message);
             velSetRepairFn(nullptr, nullptr);
             velSetDebugFn(nullptr, nullptr);
             velSetKeyValueFn(nullptr, nullptr);
             velSetSetActiveBoardFn(nullptr, nullptr);
             velSetBoard(nullptr, u"", u"", u"", u"", 0, 0, 0);
             velGetHexFile(nullptr, 0, out, 8);
             velAbort(nullptr);
             velGetQtxBoardName(nullptr, out, 8);
             velShowManualScreen(nullptr);
             velNewInput(nullptr, 'a');
             velDebugger(nullptr, 0, u"", 0);
             return 0;
         }},
    };
    for (const auto& [name, call] : calls) EXPECT_EQ(0, call()) << name;
    EXPECT_EQ(u'x', out[0]);
}

// The fixture opens one engine on its own PumpWindow, and TearDown closes it. The window's
// messages go to velWndProc with whatever handle holds at that moment.
class Exports : public ExportsFixture {
protected:
    void SetUp() override {
        ExportsFixture::SetUp();
        handle = Open();
        ASSERT_NE(nullptr, handle);
    }
    void TearDown() override {
        velClose(handle);
        ExportsFixture::TearDown();
    }
    VelHandle Open() { return OpenEngine(window.Handle()); }

    // The lambda reads handle when a message comes, not when the window is made. A message pumped
    // before SetUp assigns handle goes to velWndProc with null, which the NullHandle test shows
    // does nothing.
    platform::PumpWindow window{[this](const platform::WindowMsg& msg) {
        VelWindowMessage message{msg.message, msg.wParam, msg.lParam, 0};
        velWndProc(handle, &message);
    }};
    VelHandle handle = nullptr;
};

// A second open while an engine lives answers null. After velClose, opening works again, so the
// one-engine rule is released by close.
TEST_F(Exports, OneEnginePerProcess) {
    EXPECT_EQ(nullptr, Open());
    velClose(handle);
    handle = Open();
    EXPECT_NE(nullptr, handle);
}

TEST_F(Exports, StandaloneStartReportsStatusAndStartLine) {
    // The one report holds OnStatus's six ints in order: connected, moduleId, placed, cover,
    // serial, firmware.
    EXPECT_EQ((std::vector<std::vector<int>>{{0, 0, 0, 0, -1, 0}}), recorder.Reports());
    EXPECT_EQ("Calvex is initialized (5.3.0.0)", recorder.Texts(0).at(0));
    char16_t name[6];
    // A 6-char buffer holds five characters and the terminator, which "Stand" fills exactly.
    velGetQtxBoardName(handle, name, 6);
    EXPECT_EQ(u"Stand", std::u16string(name));
}

TEST_F(Exports, WndProcActsOnlyOnTheEngineRequest) {
    // Only this registered message acts, and only with wParam 1 and a known lParam request. Each
    // row below breaks one of these conditions.
    const uint32_t id = platform::RegisterWindowMessage("Marnox");
    std::vector<VelWindowMessage> ignored = {
        {id + 1, 1, VelRequestCalibrate, 0},  // another message
        {id, 2, VelRequestCalibrate, 0},      // wParam other than 1
        {id, 1, 99, 0},                       // unknown request
        {id, 1, 0, 0},
    };
    for (VelWindowMessage& message : ignored) velWndProc(handle, &message);
    // A null message pointer must also be ignored, not dereferenced.
    velWndProc(handle, nullptr);
    EXPECT_TRUE(interpreter->Calls().empty());
    // The two requests map in order: Calibrate reaches the interpreter as HandleRequest(1), and
    // AbortBoard as Abort.
    VelWindowMessage calibrate{id, 1, VelRequestCalibrate, 0};
    velWndProc(handle, &calibrate);
    VelWindowMessage abortBoard{id, 1, VelRequestAbortBoard, 0};
    velWndProc(handle, &abortBoard);
    EXPECT_EQ((std::vector<std::string>{"HandleRequest(1)", "Abort"}), interpreter->Calls());
}

// A board whose port does not open: the host's log says so, on the thread
// that pumps the host's window.
TEST_F(ExportsFixture, PortThatDoesNotOpenIsReportedToTheHost) {
    // Board type 1 on a COM port whose path does not exist, so opening the port fails while the
    // engine starts.
    configuration[0].boardType = 1;
    configuration[0].connectionKind = ConnectionComPort;
    const std::u16string port = u"/nonexistent/ttyQX80";
    std::copy(port.begin(), port.end(), configuration[0].address);
    VelHandle handle = nullptr;
    platform::PumpWindow window{[&](const platform::WindowMsg& msg) {
        VelWindowMessage message{msg.message, msg.wParam, msg.lParam, 0};
        velWndProc(handle, &message);
    }};
    handle = OpenEngine(window.Handle());
    ASSERT_NE(nullptr, handle);
    // The failure line must not arrive during OpenEngine itself. It is delivered only through the
    // window, so only pumping can bring it.
    EXPECT_TRUE(recorder.Texts(VelLogFailure).empty()) << "shown only on the host's thread";
    // Pumps in waits of 1000 ms, and stops once a wait returns 0 or less or the failure line has
    // come.
    while (window.PumpWait(1000) > 0 && recorder.Texts(VelLogFailure).empty()) {}
    EXPECT_EQ(recorder.Texts(VelLogFailure), std::vector<std::string>{"Cannot open COM port"});
    velClose(handle);
}

TEST_F(Exports, ModuleIdKeyAndOrderData) {
    struct Case {
        const char16_t* name;
        const char16_t* value;
        int result;
        int moduleId;
    };
    const Case cases[] = {
        {u"ModuleId", u"42", 1, 42},
        {u"ModuleId", u"-5", 1, -5},
        {u"ModuleId", u"4x", 1, -1},
        {u"ModuleId", u"", 1, -1},
        {u"moduleid", u"9", 7, -1},  // the key is case-sensitive: order data
    };
    // The handle is the engine object, so the test reads the module ID from its hardware directly.
    auto* engine = static_cast<TTestExecuter*>(handle);
    for (const Case& c : cases) {
        // "ModuleId" answers 1 even for "4x" and "", which leave the module ID at -1. "moduleid"
        // answers 7, leaves the ID alone and goes to SetOrderData instead.
        EXPECT_EQ(c.result, velSetKey(handle, c.name, c.value)) << platform::ToUtf8(c.value);
        EXPECT_EQ(c.moduleId, engine->Hardware()->GetModuleId()) << platform::ToUtf8(c.value);
    }
    EXPECT_EQ((std::vector<std::string>{"SetOrderData(moduleid=9)"}), interpreter->Calls());
}

TEST_F(Exports, NewInputPassesTheLowEightBits) {
    // 0x141 keeps only its low byte, 0x41, which is 65. 0xFF passes unchanged as 255.
    velNewInput(handle, 0x141);
    velNewInput(handle, 0xFF);
    EXPECT_EQ((std::vector<std::string>{"NewInput(65)", "NewInput(255)"}), interpreter->Calls());
}

TEST_F(Exports, DebuggerCommands) {
    // Only commands 2, 3 and 4 reach the interpreter, as add, remove and clear. Commands 1, 5 and
    // -1 produce no call.
    velDebugger(handle, 1, u"x", 1);
    velDebugger(handle, 2, u"a.tst", 10);
    velDebugger(handle, 3, u"a.tst", 10);
    velDebugger(handle, 4, nullptr, 0);
    velDebugger(handle, 5, u"a.tst", 1);
    velDebugger(handle, -1, u"a.tst", 1);
    EXPECT_EQ((std::vector<std::string>{"AddBreakpoint(a.tst,10)", "RemoveBreakpoint(a.tst,10)", "ClearBreakpoints"}),
              interpreter->Calls());
}

TEST_F(Exports, HexFileSlotsAndCutOutput) {
    // The standalone driver has no programmer ports: slot 0 only.
    EXPECT_EQ(1, velSetHexFile(handle, 0, u"a.hex"));
    // Slots 1 and -1 are refused with 0, and the hex file of slot 0 stays as it was.
    EXPECT_EQ(0, velSetHexFile(handle, 1, u"b.hex"));
    EXPECT_EQ(0, velSetHexFile(handle, -1, u"b.hex"));
    char16_t out[4] = {u'x', u'x', u'x', u'x'};
    // Asking for slot 5 still writes a terminator at out[0], so the string reads empty rather than
    // "xxxx".
    velGetHexFile(handle, 5, out, 4);
    EXPECT_EQ(u"", std::u16string(out));
}

TEST_F(Exports, ExecuteTestsRunsThroughTheExports) {
    const char16_t* scripts[] = {u"one.tst", u"two.tst"};
    // A count of -1 is accepted and parses only the first script, one.tst. A null list, or a count
    // of -2, is refused with 0.
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, -1, 0, 0));
    ASSERT_TRUE(recorder.WaitFinished(1));
    ASSERT_EQ(1u, interpreter->Parses().size());
    EXPECT_EQ("one.tst", interpreter->Parses()[0].path);
    EXPECT_EQ(0, velExecuteTests(handle, u"", u"", u"", nullptr, 2, 0, 0));
    EXPECT_EQ(0, velExecuteTests(handle, u"", u"", u"", scripts, -2, 0, 0));
}

}  // namespace
}  // namespace calvex::test
