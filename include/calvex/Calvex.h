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
typedef uintptr_t VelWindow;

/* A window message handed back to the engine. */
typedef struct VelWindowMessage {
    VelWindow window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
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

#ifdef __cplusplus
}
#endif
