/*
 * Calvex: the engine library's interface.
 *
 * Every function takes the engine handle returned by velOpenLight or
 * velOpenEx first; a null handle does nothing and returns 0. Texts are
 * 0-terminated UTF-16. Callbacks run on engine threads unless said
 * otherwise; the texts they receive are valid only during the call.
 * Work that must run on the host's GUI thread is requested by posting the
 * registered message "Marnox" (wParam 1, lParam = request code) to the
 * host window; the host hands every message of that window to velWndProc.
 */
#pragma once

#include <stdint.h>

#include "shared/TesterConfigEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CALVEX_API __attribute__((visibility("default")))

typedef void* VelHandle;
/* The host window that receives the "Marnox" requests (platform::WindowHandle). */
typedef uintptr_t VelWindow;

/* A message of the host window handed to velWndProc. */
typedef struct VelWindowMessage {
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
    intptr_t result;
} VelWindowMessage;

/* Host callbacks of velOpenLight / velOpenEx, in argument order. */
typedef void (*VelFinishedFn)(int result, int seconds);
typedef void (*VelScriptStatusFn)(int index, int status);
typedef void (*VelLogLineFn)(const char16_t* text, int kind, int value);
typedef void (*VelStatusFn)(int connected, int moduleId, int placed, int cover, int serial, int firmware,
                            const char16_t* boardName, const char16_t* engineVersion);
typedef void (*VelProgressFn)(const char16_t* text, int value);

/* Optional callbacks set after open. */
typedef int (*VelRepairFn)(const char16_t* text, int value);
typedef void (*VelDebugFn)(const char16_t* file, int line, int state);
typedef int (*VelKeyValueFn)(const char16_t* a, const char16_t* b, const char16_t* c, int n, const char16_t* d,
                             const char16_t* e);
typedef int (*VelSetActiveBoardFn)(int board, int testIndex);

/* Request codes carried in lParam of the "Marnox" message. */
enum VelRequest {
    VelRequestCalibrate = 1,
    VelRequestQuestion = 2,
    VelRequestAbortBoard = 3,
    VelRequestDebugNotice = 4,
    VelRequestShowMessage = 5,
    VelRequestHideMessage = 6,
};

/* Session results of VelFinishedFn. */
enum VelResult { VelPassed = 0, VelFailed = 1, VelAborted = 2, VelPreparationFailed = 3 };

/* Script states of VelScriptStatusFn. */
enum VelScriptState { VelScriptPassed = 0, VelScriptFailed = 1, VelScriptStarted = 4 };

/* Log kinds of VelLogLineFn. */
enum VelLogKind {
    VelLogInfo = 0,
    VelLogFailure = 1,
    VelLogDebug = 2,
    VelLogVerdict = 3,
    VelLogError = 4,
    VelLogPlain = 5,
    VelLogMarker = 6,
};

/* Debugger commands of velDebugger. */
enum VelDebugCommand { VelDebugContinue = 0, VelDebugAddBreakpoint = 2, VelDebugRemoveBreakpoint = 3, VelDebugClear = 4 };

/* ---- Exported functions ---- */

/* Opens the engine for the configuration array (ended by an entry with
 * board-type code 0; a probed code is written into its first entry). Only
 * one engine is open per process: a second open returns null. */
CALVEX_API VelHandle velOpenLight(VelWindow window, VelFinishedFn onFinished, VelScriptStatusFn onScriptStatus,
                                  VelLogLineFn onLogLine, VelStatusFn onStatus, VelProgressFn onProgress,
                                  TesterConfigEntry* configuration, void* owner, int fixture);
CALVEX_API VelHandle velOpenEx(VelWindow window, VelFinishedFn onFinished, VelScriptStatusFn onScriptStatus,
                               VelLogLineFn onLogLine, VelStatusFn onStatus, VelProgressFn onProgress,
                               TesterConfigEntry* configuration);
CALVEX_API void velClose(VelHandle handle);
CALVEX_API void velWndProc(VelHandle handle, VelWindowMessage* message);

CALVEX_API void velSetRepairFn(VelHandle handle, VelRepairFn fn);
CALVEX_API void velSetDebugFn(VelHandle handle, VelDebugFn fn);
CALVEX_API void velSetKeyValueFn(VelHandle handle, VelKeyValueFn fn);
CALVEX_API void velSetSetActiveBoardFn(VelHandle handle, VelSetActiveBoardFn fn);

CALVEX_API void velSetBoard(VelHandle handle, const char16_t* uutType, const char16_t* snPrefix,
                            const char16_t* snCounter, const char16_t* snSuffix, int boardPosition, int uutNr,
                            int numOfUuts);
/* 1 stored, 0 slot outside 0 to the programmer port count. */
CALVEX_API int velSetHexFile(VelHandle handle, int slot, const char16_t* path);
/* Output texts are cut to capacity - 1 units and always terminated. */
CALVEX_API void velGetHexFile(VelHandle handle, int slot, char16_t* out, int capacity);
CALVEX_API int velSetKey(VelHandle handle, const char16_t* name, const char16_t* value);

/* count -1: syntax check of the first script. 1 accepted, 0 refused. */
CALVEX_API int velExecuteTests(VelHandle handle, const char16_t* preparation, const char16_t* preamble,
                               const char16_t* postamble, const char16_t* const* scripts, int count, int rerun,
                               int coverStop);
CALVEX_API void velAbort(VelHandle handle);
CALVEX_API int velExecuteMapCommands(VelHandle handle, const char16_t* first, const char16_t* second);

CALVEX_API void velGetQtxBoardName(VelHandle handle, char16_t* out, int capacity);
CALVEX_API int velGetQtxSerialNumber(VelHandle handle);
CALVEX_API int velGetQtxSerialNumberEx(VelHandle handle, int board);
CALVEX_API int velGetQtxHardwareVersion(VelHandle handle);
CALVEX_API int velGetQtxHardwareVersionEx(VelHandle handle, int board);
CALVEX_API int velGetExpansionBoardId(VelHandle handle);
CALVEX_API int velGetQtxFirmwareVersion(VelHandle handle);
CALVEX_API int velGetQtxFirmwareVersionEx(VelHandle handle, int board);
CALVEX_API int velGetQtxBoardDetect(VelHandle handle);
CALVEX_API int velGetQtxBoardDetectEx(VelHandle handle, int board);
CALVEX_API int velGetQtxConnected(VelHandle handle);
CALVEX_API int velGetQtxConnectedEx(VelHandle handle, int board);
CALVEX_API void velShowManualScreen(VelHandle handle);
CALVEX_API int velUpdateFirmware(VelHandle handle, int board);
CALVEX_API void velNewInput(VelHandle handle, int character);
CALVEX_API void velDebugger(VelHandle handle, int cmd, const char16_t* text, int value);

#ifdef __cplusplus
}
#endif
