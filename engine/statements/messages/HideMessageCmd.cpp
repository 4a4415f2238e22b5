/*
 * Runs HIDE_MESSAGE: once past the breakpoint, it asks the interpreter to hide the message box,
 * logs the statement and marks the operator category.
 */
#include "statements/messages/HideMessageCmd.h"

#include "interpreter/Interpreter.h"

namespace calvex {

bool THideMessageCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    Interpreter()->HideMessage();
    LogFormat(kLogStatement, false, "(%3d) HIDE_MESSAGE", Line());
    Interpreter()->SetLastCategory(kCategoryOperator);
    return true;
}

}  // namespace calvex
