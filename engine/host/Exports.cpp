// The vel... functions: each turns the handle back into the executer,
// does nothing for a null handle and lets no exception out.
#include <atomic>

#include "calvex/Calvex.h"
#include "host/TestExecuter.h"
#include "platform/Text.h"

using calvex::TTestExecuter;

namespace {

// One engine per process: the interpreter and the parser state exist once.
std::atomic<bool> engineOpen{false};

// The handle is the pointer Open released; it is cast back without any check.
TTestExecuter* Engine(VelHandle handle) { return static_cast<TTestExecuter*>(handle); }

// Runs `action` on the engine; `fallback` for a null handle or an exception.
template <class Result, class Action>
Result Guarded(VelHandle handle, Result fallback, Action action) {
    // A null handle and a thrown exception both give the caller `fallback`, so 0 from an int
    // export can mean either.
    if (!handle) return fallback;
    try {
        return action(*Engine(handle));
    } catch (...) {
        return fallback;
    }
}

// The void form swallows the exception, so the caller cannot tell whether the action ran.
template <class Action>
void Guarded(VelHandle handle, Action action) {
    if (!handle) return;
    try {
        action(*Engine(handle));
    } catch (...) {
    }
}

std::u16string Text(const char16_t* text) { return platform::FromNullable(text); }

// A null buffer or a capacity of zero or less leaves nothing written; otherwise the text is copied
// with its terminator within `capacity` units.
void CopyOut(char16_t* out, int capacity, const std::u16string& text) {
    if (out && capacity > 0) platform::CopyTerminated(out, static_cast<size_t>(capacity), text);
}

VelHandle Open(VelWindow window, const calvex::THostCallbacks& callbacks, TesterConfigEntry* configuration, void* owner,
               bool fixture) {
    // exchange returns the old value: while one engine is open, a second open gets null and leaves
    // the flag set.
    if (engineOpen.exchange(true)) return nullptr;
    try {
        // If the executer cannot be made or Start fails or throws, the unique_ptr deletes it and
        // the flag is cleared below, so a later open can try again.
        auto engine = std::make_unique<TTestExecuter>(configuration, fixture, calvex::DefaultInterpreterFactory());
        // Ownership passes to the caller; velClose deletes it.
        if (engine->Start(window, callbacks, owner)) return engine.release();
    } catch (...) {
    }
    engineOpen.store(false);
    return nullptr;
}

}  // namespace

extern "C" {

// Any nonzero `fixture` counts as true.
CALVEX_API VelHandle velOpenLight(VelWindow window, VelFinishedFn onFinished, VelScriptStatusFn onScriptStatus,
                                  VelLogLineFn onLogLine, VelStatusFn onStatus, VelProgressFn onProgress,
                                  TesterConfigEntry* configuration, void* owner, int fixture) {
    return Open(window, {onFinished, onScriptStatus, onLogLine, onStatus, onProgress}, configuration, owner,
                fixture != 0);
}

// Opens without an owner widget and with the fixture flag off.
CALVEX_API VelHandle velOpenEx(VelWindow window, VelFinishedFn onFinished, VelScriptStatusFn onScriptStatus,
                               VelLogLineFn onLogLine, VelStatusFn onStatus, VelProgressFn onProgress,
                               TesterConfigEntry* configuration) {
    return Open(window, {onFinished, onScriptStatus, onLogLine, onStatus, onProgress}, configuration, nullptr, false);
}

// A null handle returns before the flag is touched, so it cannot free the slot of an open engine.
CALVEX_API void velClose(VelHandle handle) {
    if (!handle) return;
    try {
        delete Engine(handle);
    } catch (...) {
    }
    // The flag is cleared even when the destructor threw, so a new engine may open afterwards.
    engineOpen.store(false);
}

CALVEX_API void velWndProc(VelHandle handle, VelWindowMessage* message) {
    Guarded(handle, [&](TTestExecuter& e) { e.WndProc(message); });
}

// The setters hand the host's function pointers straight to the executer; with a null handle they
// do nothing.
CALVEX_API void velSetRepairFn(VelHandle handle, VelRepairFn fn) {
    Guarded(handle, [&](TTestExecuter& e) { e.SetRepairFn(fn); });
}

CALVEX_API void velSetDebugFn(VelHandle handle, VelDebugFn fn) {
    Guarded(handle, [&](TTestExecuter& e) { e.SetDebugFn(fn); });
}

CALVEX_API void velSetKeyValueFn(VelHandle handle, VelKeyValueFn fn) {
    Guarded(handle, [&](TTestExecuter& e) { e.SetKeyValueFn(fn); });
}

CALVEX_API void velSetSetActiveBoardFn(VelHandle handle, VelSetActiveBoardFn fn) {
    Guarded(handle, [&](TTestExecuter& e) { e.SetActiveBoardFn(fn); });
}

CALVEX_API void velSetBoard(VelHandle handle, const char16_t* uutType, const char16_t* snPrefix,
                            const char16_t* snCounter, const char16_t* snSuffix, int boardPosition, int uutNr,
                            int numOfUuts) {
    Guarded(handle, [&](TTestExecuter& e) {
        e.SetBoard(Text(uutType), Text(snPrefix), Text(snCounter), Text(snSuffix), boardPosition, uutNr, numOfUuts);
    });
}

CALVEX_API int velSetHexFile(VelHandle handle, int slot, const char16_t* path) {
    return Guarded(handle, 0, [&](TTestExecuter& e) { return e.SetHexFile(slot, Text(path)); });
}

CALVEX_API void velGetHexFile(VelHandle handle, int slot, char16_t* out, int capacity) {
    Guarded(handle, [&](TTestExecuter& e) { CopyOut(out, capacity, e.GetHexFile(slot)); });
}

CALVEX_API int velSetKey(VelHandle handle, const char16_t* name, const char16_t* value) {
    return Guarded(handle, 0, [&](TTestExecuter& e) { return e.SetKey(Text(name), Text(value)); });
}

CALVEX_API int velExecuteTests(VelHandle handle, const char16_t* preparation, const char16_t* preamble,
                               const char16_t* postamble, const char16_t* const* scripts, int count, int rerun,
                               int coverStop) {
    return Guarded(handle, 0, [&](TTestExecuter& e) {
        // A count of -1 asks for a syntax check only, which takes exactly one script; any other
        // flag value is true when nonzero.
        calvex::TRunRequest run{.syntaxCheck = (count == -1), .rerun = rerun != 0, .coverStop = coverStop != 0};
        const int taken = run.syntaxCheck ? 1 : count;
        // For example, count -1 reads scripts[0], and count 3 reads three entries; a count of -2
        // or a null array with a positive count returns 0 without running, while count 0 needs no
        // array.
        if (taken < 0 || (taken > 0 && !scripts)) return 0;
        run.preparation = Text(preparation);
        run.preamble = Text(preamble);
        run.postamble = Text(postamble);
        run.scripts.reserve(static_cast<size_t>(taken));
        // Each script is converted into an owned string before ExecuteTests takes the request.
        for (int i = 0; i < taken; ++i) run.scripts.push_back(Text(scripts[i]));
        return e.ExecuteTests(std::move(run));
    });
}

CALVEX_API void velAbort(VelHandle handle) {
    Guarded(handle, [](TTestExecuter& e) { e.Abort(); });
}

CALVEX_API int velExecuteMapCommands(VelHandle handle, const char16_t* first, const char16_t* second) {
    return Guarded(handle, 0, [&](TTestExecuter& e) { return e.ExecuteMapCommands(Text(first), Text(second)); });
}

CALVEX_API void velGetQtxBoardName(VelHandle handle, char16_t* out, int capacity) {
    Guarded(handle, [&](TTestExecuter& e) {
        CopyOut(out, capacity, e.Hardware() ? e.Hardware()->GetBoardName() : std::u16string());
    });
}

// The getters answer like the tester hardware without a driver when the
// engine has none (an engine opened without configuration).
#define VEL_BOARD_GETTER(name, exName, call, none)                                                 \
    CALVEX_API int exName(VelHandle handle, int board) {                                           \
        return Guarded(handle, 0, [&](TTestExecuter& e) {                                          \
            return e.Hardware() ? e.Hardware()->call(board) : (none);                              \
        });                                                                                        \
    }                                                                                              \
    CALVEX_API int name(VelHandle handle) { return exName(handle, 0); }

// Each line defines two exports: the Ex form takes a board number, and the plain form asks for
// board 0; without hardware the serial number reads -1 and the others read 0.
VEL_BOARD_GETTER(velGetQtxSerialNumber, velGetQtxSerialNumberEx, GetSerialNumber, -1)
VEL_BOARD_GETTER(velGetQtxHardwareVersion, velGetQtxHardwareVersionEx, GetHardwareVersion, 0)
VEL_BOARD_GETTER(velGetQtxFirmwareVersion, velGetQtxFirmwareVersionEx, GetFirmwareVersion, 0)
VEL_BOARD_GETTER(velGetQtxBoardDetect, velGetQtxBoardDetectEx, GetBoardDetect, 0)
VEL_BOARD_GETTER(velGetQtxConnected, velGetQtxConnectedEx, GetConnected, 0)
#undef VEL_BOARD_GETTER

CALVEX_API int velGetExpansionBoardId(VelHandle handle) {
    // The expansion board id reads 0 when the engine has no hardware.
    return Guarded(handle, 0, [](TTestExecuter& e) { return e.Hardware() ? e.Hardware()->GetExpansionBoardId() : 0; });
}

CALVEX_API void velShowManualScreen(VelHandle handle) {
    Guarded(handle, [](TTestExecuter& e) {
        // Without hardware nothing is shown.
        if (e.Hardware()) e.Hardware()->ShowBoard();
    });
}

CALVEX_API int velUpdateFirmware(VelHandle handle, int board) {
    // The firmware update reports 0 when the engine has no hardware.
    return Guarded(handle, 0, [&](TTestExecuter& e) { return e.Hardware() ? e.Hardware()->UpdateFirmware(board) : 0; });
}

CALVEX_API void velNewInput(VelHandle handle, int character) {
    Guarded(handle, [&](TTestExecuter& e) { e.NewInput(character); });
}

// The text is converted like the other strings before the executer gets it.
CALVEX_API void velDebugger(VelHandle handle, int cmd, const char16_t* text, int value) {
    Guarded(handle, [&](TTestExecuter& e) { e.Debugger(cmd, Text(text), value); });
}

}  // extern "C"
