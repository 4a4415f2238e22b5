/*
 * Runs ENABLE_BOARDDETECT: once past the breakpoint, it sets the interpreter's board detection
 * flag, logs the statement and always goes on.
 */
#include "statements/process/EnableBoardDetectCmd.h"

#include "interpreter/Interpreter.h"

namespace calvex {

bool TEnableBoardDetectCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    Interpreter()->SetBoardDetectionFlag(true);
    LogFormat(kLogStatement, false, "(%3d) ENABLE_BOARDDETECTION", Line());
    return true;
}

}  // namespace calvex
