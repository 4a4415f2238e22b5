/*
 * Runs WAITMS. It evaluates the delay, waits through the interpreter and logs the delay as given.
 * It sets the flow category, and any outcome other than an elapsed wait stops the script as an
 * abort.
 */
#include "statements/flow/WaitMsCmd.h"

#include <algorithm>

#include "base/ResultCodes.h"
#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHost.h"

namespace calvex {
TWaitMsCmd::TWaitMsCmd(TInterpreter* interpreter, ExpressionPtr delay) : TCmd(interpreter), delay_(std::move(delay)) {}

bool TWaitMsCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const int32_t delay = delay_->GetIntValue(kNoIndex);
    // An unevaluated delay waits nothing at all.
    if (OperandFailed()) return Unevaluated();
    // A negative delay waits nothing rather than about seven weeks.
    const int waited = Interpreter()->WaitMs(static_cast<uint32_t>(std::max(delay, 0)));
    LogFormat(kLogStatement, false, "(%3d) WAITMS %d ms", Line(), delay);
    Interpreter()->SetLastCategory(kCategoryFlow);
    // Any result other than kWaitElapsed, such as an abort during the wait, fails with kAbort and
    // kHwAborted.
    if (waited == kWaitElapsed) return true;
    return ReportFailure(kAbort, kHwAborted);
}

}  // namespace calvex
