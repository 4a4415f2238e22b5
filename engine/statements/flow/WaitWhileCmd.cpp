/*
 * Runs WAITWHILE. It evaluates the time-out once, then loops: it runs the condition statement
 * quietly, waits 10 ms through the interpreter and reads the tick clock. The loop repeats while
 * the condition holds, the time-out has not passed and no abort came. Afterwards it sets the error
 * symbols from whether the condition still held and stores the elapsed milliseconds in _WAITED_ if
 * that variable exists. If the condition still held, it fails through Fail with the statement's
 * reaction.
 */
#include "statements/flow/WaitWhileCmd.h"

#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHost.h"
#include "platform/Clock.h"
#include "values/Variable.h"

namespace calvex {
namespace {
constexpr uint32_t kPollMs = 10;
}  // namespace

TWaitWhileCmd::TWaitWhileCmd(TInterpreter* interpreter, ExpressionPtr timeout, int32_t mode, std::u16string message,
                             CmdPtr condition)
    : TCmd(interpreter),
      timeout_(std::move(timeout)),
      mode_(mode),
      message_(std::move(message)),
      condition_(std::move(condition)) {}

bool TWaitWhileCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const int32_t timeout = timeout_->GetIntValue(kNoIndex);
    // Without its time-out the condition statement is never run.
    if (OperandFailed()) return Unevaluated();
    const uint32_t start = platform::TickCount();
    LogFormat(kLogStatement, false, "(%3d) WAITWHILE (%d)", Line(), timeout);

    bool condition = true;
    bool aborted = false;
    uint32_t now = start;
    // The condition runs at least once, even when the time-out is zero.
    do {
        condition = condition_->Execute(1);
        aborted = interpreter.WaitMs(kPollMs) == kWaitAborted;
        now = platform::TickCount();
    } while (condition && now - start < static_cast<uint32_t>(timeout) && !aborted);
    // A condition that could not be evaluated neither held nor ended the
    // wait: its statement logged Success = 0 and the script stops.
    if (OperandFailed()) return Unevaluated();

    // Unsigned subtraction stays right across a wrap of the tick count: start 0xFFFFFFF0 and now
    // 0x10 give 32 ms.
    const uint32_t elapsed = now - start;
    interpreter.SetErrorSymbols(condition ? 1 : 0);
    LogFormat(kLogStatement, false, "(%3d) WAITWHILE (%d)\tWaitCondition = %s, Abort = %d, Loop time = %ld", Line(),
              timeout, condition ? "true" : "false", aborted ? 1 : 0, static_cast<long>(elapsed));
    if (TVariable* waited = interpreter.FindVariable(u"_WAITED_"))
        waited->SetIntValue(static_cast<int32_t>(elapsed), kNoIndex);
    interpreter.SetLastCategory(kCategoryFlow);
    // A condition still holding means the time-out or an abort ended the wait.
    if (condition) return Fail();
    // The condition statement has reported its own hardware error.
    return condition_->Result() == 0;
}

bool TWaitWhileCmd::Fail() {
    // Without a message the code is kWaitWhileTimedOut; with one, the message is logged as a
    // failure line and the code becomes kMessageLogged.
    ResultCode code = result::kWaitWhileTimedOut;
    if (!message_.empty()) {
        LogLine(message_, kLogFailure, true);
        code = result::kMessageLogged;
    }
    return ReportFailure(mode_, code);
}

}  // namespace calvex
