/*
 * Calvex: the engine library's interface.
 *
 * Handle: every function takes the engine handle returned by velOpenLight
 * or velOpenEx first. A null handle does nothing: functions with a result
 * return 0, the others return at once. The handle stays valid from a
 * successful open to velClose; one engine is open per process.
 *
 * Threads: the host calls every function on its GUI thread (the thread that
 * owns the host window). velAbort and the getters may be called at any
 * time after open, also while a run is on.
 *
 * Texts: 0-terminated UTF-16 (char16_t). Texts the host passes in are read
 * during the call only (the engine copies what it keeps); a null text
 * reads as empty. Texts handed to a callback belong to the engine and are
 * valid only during that call: the host copies what it keeps. Output
 * buffers belong to the host and are filled up to their capacity.
 *
 * Errors: no exception leaves a function; a failure inside the engine
 * returns the same as a null handle.
 *
 * Requests: work that must run on the host's GUI thread (dialogs, the
 * debugger notice) is requested by posting the registered message
 * "Marnox" (wParam 1, lParam = a VelRequest) to the host window; the host
 * hands every message of that window to velWndProc, which runs the request
 * on the calling thread. Posts to a window that is gone are dropped.
 *
 * Calling order: open; then, before a run and in any order, the optional
 * setters, velSetHexFile, velSetBoard and velSetKey; then velExecuteTests
 * or velExecuteMapCommands (again after VelFinishedFn or velAbort);
 * velAbort at any time; velDebugger while a run is on; velClose last.
 */
#pragma once

#include <stdint.h>

#include "shared/TesterConfigEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CALVEX_API __attribute__((visibility("default")))

/* The engine object; opaque to the host. */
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

/* ---- Host callbacks of velOpenLight / velOpenEx, in argument order ----
 * Each may be null; the engine tests it before every call. They arrive on
 * engine threads (said for each), so a host that touches its windows from
 * them posts the copied arguments to its own GUI thread instead. */

/* A test run ended. result: a VelResult; seconds: whole seconds from the
 * run's start to its summary (0 after a failed preparation).
 * Thread: "Test Executer". */
typedef void (*VelFinishedFn)(int result, int seconds);

/* A test of the run starts or ends. index: 0-based position in the run's
 * script list; status: a VelScriptState. Thread: "Test Executer". */
typedef void (*VelScriptStatusFn)(int index, int status);

/* One log line. text: the line, engine-owned, valid during the call; kind:
 * a VelLogKind; value: the line's number (0 when it has none).
 * Thread: "Test Executer" for the run's lines, the board driver's threads
 * for the driver's lines; the calling thread for the lines of open,
 * velExecuteTests ("A test is already running"), velAbort and velClose;
 * the host's GUI thread, inside velWndProc, for the board link's messages
 * (request VelRequestErrorBox). */
typedef void (*VelLogLineFn)(const char16_t* text, int kind, int value);

/* The controller board's status changed. connected: 1 in every report of
 * a board driver, 0 only in the start report of standalone mode; moduleId:
 * last module id (driver or velSetKey "ModuleId"); placed: 1 = a unit
 * under test is placed; cover: 0 = open; serial: the board's serial number
 * or -1; firmware: major in bits 8 and up, minor in bits 0-7; boardName and
 * engineVersion: engine-owned texts of at most 39 units, valid during the
 * call. Thread: the board driver's threads; the calling thread for the
 * start report of standalone mode. */
typedef void (*VelStatusFn)(int connected, int moduleId, int placed, int cover, int serial, int firmware,
                            const char16_t* boardName, const char16_t* engineVersion);

/* A board driver reports progress of a long job (firmware, programming).
 * text: engine-owned, valid during the call; value: the progress value.
 * Thread: the board driver's threads. */
typedef void (*VelProgressFn)(const char16_t* text, int value);

/* ---- Optional callbacks, set after open; called only when set ---- */

/* The REPAIR statement. text and value come from the script; the result
 * goes back to the statement (0 when no callback is set). Thread: "Test
 * Executer", which waits until the callback returns. */
typedef int (*VelRepairFn)(const char16_t* text, int value);

/* The debugger notice. file: the script's file name; line: its line (0 at
 * a script's end); state: 2 = stopped at a breakpoint (the worker waits
 * for velDebugger VelDebugContinue), 3 = a script ended (once per script,
 * also after an error; nothing waits). Thread: the host's GUI thread,
 * inside velWndProc (request VelRequestDebugNotice). */
typedef void (*VelDebugFn)(const char16_t* file, int line, int state);

/* The SET_KVP statement: its five texts and its number, in script order.
 * Nonzero = success (0 when no callback is set). Thread: "Test Executer",
 * which waits until the callback returns. */
typedef int (*VelKeyValueFn)(const char16_t* a, const char16_t* b, const char16_t* c, int n, const char16_t* d,
                             const char16_t* e);

/* The SET_ACTIVE_BOARD statement. board: the board the script names;
 * testIndex: 0-based index of the running test. Nonzero = success (0 when
 * no callback is set). Thread: "Test Executer", which waits until the
 * callback returns. */
typedef int (*VelSetActiveBoardFn)(int board, int testIndex);

/* Request codes carried in lParam of the "Marnox" message; what velWndProc
 * does with each on the GUI thread. */
enum VelRequest {
    VelRequestCalibrate = 1,   /* show the calibration dialog (CALIBRATE) */
    VelRequestQuestion = 2,    /* show the question dialog (ASK) */
    VelRequestAbortBoard = 3,  /* a hardware notice: abort the board driver, then the script */
    VelRequestDebugNotice = 4, /* call VelDebugFn with the debugger's file, line and state */
    VelRequestShowMessage = 5, /* show the message window (SHOW_MESSAGE) */
    VelRequestHideMessage = 6, /* hide the message window (HIDE_MESSAGE) */
    VelRequestErrorBox = 7,    /* a board link message (a port that does not open, a failed
                                  reader thread): written as a VelLogFailure line whose value
                                  is the message number */
};

/* Session results of VelFinishedFn; the engine gives no other value.
 * VelFailed also stands for a run that velAbort stopped (its result does not
 * tell the two apart: a host that aborted knows it did) and for one that
 * ended through an internal error. */
enum VelResult { VelPassed = 0, VelFailed = 1, VelPreparationFailed = 3 };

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

/* Debugger commands of velDebugger; any other value is ignored. */
enum VelDebugCommand { VelDebugContinue = 0, VelDebugAddBreakpoint = 2, VelDebugRemoveBreakpoint = 3, VelDebugClear = 4 };

/* ---- Exported functions ---- */

/* Opens the engine and returns its handle, or null when it cannot open:
 * another engine is open in this process, or no board driver or no
 * interpreter could be made (the host shows its own message).
 * configuration: the host's array, ended by an entry with board-type code
 * 0; it stays the host's and must outlive the handle. A null array opens
 * an engine without board driver, whose getters answer as noted below. A first entry with
 * code 0 has the board probed, and the code it answers is written into
 * that entry. The five callbacks: see their types; each may be null.
 * owner: null, or a QWidget of the host's GUI thread that outlives the
 * handle: a fixture's I/O tree is then shown in it instead of in a
 * manual screen of its own. fixture: nonzero
 * for a fixture with test heads. velOpenEx is velOpenLight without owner
 * and with fixture 0. The start lines ("Calvex is initialized") and, in
 * standalone mode, one status report arrive on the calling thread before
 * the open returns. */
CALVEX_API VelHandle velOpenLight(VelWindow window, VelFinishedFn onFinished, VelScriptStatusFn onScriptStatus,
                                  VelLogLineFn onLogLine, VelStatusFn onStatus, VelProgressFn onProgress,
                                  TesterConfigEntry* configuration, void* owner, int fixture);
CALVEX_API VelHandle velOpenEx(VelWindow window, VelFinishedFn onFinished, VelScriptStatusFn onScriptStatus,
                               VelLogLineFn onLogLine, VelStatusFn onStatus, VelProgressFn onProgress,
                               TesterConfigEntry* configuration);
/* Aborts a run, waits for the worker to end and frees the engine and its
 * board driver; no callback arrives after it returns. The handle is
 * invalid afterwards. Logs "Calvex deleted" on the calling thread. */
CALVEX_API void velClose(VelHandle handle);

/* Runs an engine request on the calling (GUI) thread: acts only on the
 * registered "Marnox" message with wParam 1 and a known VelRequest in
 * lParam; every other message, and a null message, is left alone. The
 * record stays the host's. */
CALVEX_API void velWndProc(VelHandle handle, VelWindowMessage* message);

/* Store an optional callback (null removes it); see the callback types. */
CALVEX_API void velSetRepairFn(VelHandle handle, VelRepairFn fn);
CALVEX_API void velSetDebugFn(VelHandle handle, VelDebugFn fn);
CALVEX_API void velSetKeyValueFn(VelHandle handle, VelKeyValueFn fn);
CALVEX_API void velSetSetActiveBoardFn(VelHandle handle, VelSetActiveBoardFn fn);

/* The identity of the unit under test for the next run: type, the serial
 * number's prefix, counter and suffix (copied), its position, its number
 * and the number of units. */
CALVEX_API void velSetBoard(VelHandle handle, const char16_t* uutType, const char16_t* snPrefix,
                            const char16_t* snCounter, const char16_t* snSuffix, int boardPosition, int uutNr,
                            int numOfUuts);
/* The hex file of programmer slot `slot` for the next runs (the path is
 * copied). Returns 1 when stored, 0 for a slot outside 0 to the driver's
 * programmer port count (nothing stored). */
CALVEX_API int velSetHexFile(VelHandle handle, int slot, const char16_t* path);
/* Copies the driver's hex file name of `slot` into out (capacity units,
 * host-owned): cut to capacity - 1 units and always terminated; a slot
 * outside 0 to the programmer port count yields an empty text. A null out
 * or a capacity below 1 writes nothing. */
CALVEX_API void velGetHexFile(VelHandle handle, int slot, char16_t* out, int capacity);
/* name "ModuleId" (exact case): value as a number (-1 when it is none)
 * becomes the module id, result 1. Any other name goes with its value to
 * the order data ("OperatorName", "OperatorCode", "CompanyName",
 * "CompanyCode", "OrderNumber", "OrderLine", "OrderQty"), result as that
 * store answers. 0 when the engine has no board driver or no interpreter. */
CALVEX_API int velSetKey(VelHandle handle, const char16_t* name, const char16_t* value);

/* Queues a test run of the preparation, preamble, `count` test scripts
 * and postamble (paths, copied before the call returns; an empty
 * preparation, preamble or postamble is skipped) and wakes the worker. count -1: a syntax check of
 * scripts[0] only. rerun: nonzero runs only the tests that failed before;
 * coverStop: nonzero stops the run when the cover opens. Returns 1 when
 * accepted; 0 when a run is on (logs "A test is already running"), count
 * is below -1, or scripts is null while scripts are asked for. The result
 * arrives through VelScriptStatusFn and VelFinishedFn: every accepted run
 * ends with exactly one VelFinishedFn, also one that velAbort stopped
 * before it started, and a run that stopped before every test ran is never
 * reported passed. */
CALVEX_API int velExecuteTests(VelHandle handle, const char16_t* preparation, const char16_t* preamble,
                               const char16_t* postamble, const char16_t* const* scripts, int count, int rerun,
                               int coverStop);
/* Stops the run at once from the calling thread: every wait of the run
 * ends, the board driver and the script are aborted; logs
 * "Test execution aborted". */
CALVEX_API void velAbort(VelHandle handle);

/* Queues a run of the MAP commands of two scripts (paths, copied). Returns
 * 1 when accepted, 0 when a run is on (no log line). */
CALVEX_API int velExecuteMapCommands(VelHandle handle, const char16_t* first, const char16_t* second);

/* ---- Board getters ----
 * The Ex forms take a board: 0 = the main controller board, 1 to 3 = the
 * test heads of a fixture; the plain forms ask board 0. An engine without
 * board driver answers as noted. */

/* Copies the driver's board name into out, as velGetHexFile does; empty
 * without driver. */
CALVEX_API void velGetQtxBoardName(VelHandle handle, char16_t* out, int capacity);
/* Serial number; -1 without driver. */
CALVEX_API int velGetQtxSerialNumber(VelHandle handle);
CALVEX_API int velGetQtxSerialNumberEx(VelHandle handle, int board);
/* Hardware version; 0 without driver. */
CALVEX_API int velGetQtxHardwareVersion(VelHandle handle);
CALVEX_API int velGetQtxHardwareVersionEx(VelHandle handle, int board);
/* Expansion board id; 0 without driver. */
CALVEX_API int velGetExpansionBoardId(VelHandle handle);
/* Firmware version, major in bits 8 and up, minor in bits 0-7; 0 without
 * driver. */
CALVEX_API int velGetQtxFirmwareVersion(VelHandle handle);
CALVEX_API int velGetQtxFirmwareVersionEx(VelHandle handle, int board);
/* 1 when a unit under test is placed. Board 0 answers the state the driver
 * last reported without asking it; other boards ask the driver. */
CALVEX_API int velGetQtxBoardDetect(VelHandle handle);
CALVEX_API int velGetQtxBoardDetectEx(VelHandle handle, int board);
/* 1 when the board has answered, else 0. */
CALVEX_API int velGetQtxConnected(VelHandle handle);
CALVEX_API int velGetQtxConnectedEx(VelHandle handle, int board);
/* Shows the board driver's manual-control window. */
CALVEX_API void velShowManualScreen(VelHandle handle);
/* The driver's firmware update of `board`; its result (0 without driver). */
CALVEX_API int velUpdateFirmware(VelHandle handle, int board);
/* Hands one character (its low 8 bits) to the script's input. */
CALVEX_API void velNewInput(VelHandle handle, int character);
/* A VelDebugCommand. VelDebugContinue releases a worker stopped at a
 * breakpoint (text and value ignored); VelDebugAddBreakpoint and
 * VelDebugRemoveBreakpoint take the script file (copied) and the line;
 * VelDebugClear removes every breakpoint. */
CALVEX_API void velDebugger(VelHandle handle, int cmd, const char16_t* text, int value);

#ifdef __cplusplus
}
#endif
