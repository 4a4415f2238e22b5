/*
 * Runs DISABLE_BOARDDETECT: once past the breakpoint, it clears the interpreter's board detection
 * flag, logs the statement and always goes on.
 */
#include "statements/process/DisableBoardDetectCmd.h"

#include "interpreter/Interpreter.h"

namespace calvex {

bool TDisableBoardDetectCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    Interpreter()->SetBoardDetectionFlag(false);
    LogFormat(kLogStatement, false, "(%3d) DISABLE_BOARDDETECTION", Line());
    return true;
}

}  // namespace calvex
