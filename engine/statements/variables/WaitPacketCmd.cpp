/*
 * Shared run of WAITTX and WAITRX. It evaluates board, time-out and count, then waits for up to
 * `count` packet events, one WaitOne call each, stopping at the first nonzero result. Subclasses
 * supply the hardware call, the log lines, the failure code and the default message. On failure
 * the message is logged, the error is reported unless the mode is kIgnore, and Continues decides
 * whether the script goes on.
 */
#include "statements/variables/WaitPacketCmd.h"

#include <algorithm>

#include "interpreter/Interpreter.h"
#include "platform/Text.h"

namespace calvex {

TWaitPacketCmd::TWaitPacketCmd(TInterpreter* interpreter, ExpressionPtr board, ExpressionPtr timeout,
                               ExpressionPtr count, int32_t mode, std::u16string message)
    : TCmd(interpreter),
      board_(std::move(board)),
      timeout_(std::move(timeout)),
      count_(std::move(count)),
      mode_(mode),
      message_(std::move(message)) {}

bool TWaitPacketCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const int32_t board = board_->GetIntValue(kNoIndex);
    const int32_t timeout = timeout_->GetIntValue(kNoIndex);
    int32_t count = count_->GetIntValue(kNoIndex);
    if (OperandFailed()) return Unevaluated();
    // `result_` is reset on each run, so a count of 0 or less succeeds without waiting at all.
    result_ = 0;
    while (count > 0 && result_ == 0) {
        // A negative time-out waits nothing rather than about seven weeks.
        result_ = WaitOne(interpreter.GetTesterHardware(), board, static_cast<uint32_t>(std::max(timeout, 0)));
        --count;
        if (result_ == 0) LogEvent(board);
    }
    const bool ok = result_ == 0;
    // The error symbols are set to 0 on success and 1 on failure.
    interpreter.SetErrorSymbols(ok ? 0 : 1);
    LogOutcome(board, timeout, ok);
    interpreter.SetLastCategory(kCategoryOther);
    if (ok) return true;
    // Replaces the board's result with the subclass's failure code.
    result_ = FailureCode();
    LogLine(message_.empty() ? platform::ToUtf16(DefaultMessage()) : message_, kLogFailure, true);
    // With kIgnore the failure is only logged, and Continues(mode_) still decides the return
    // value.
    if (mode_ != kIgnore) interpreter.ReportError(mode_, result::kMessageLogged, this, u"");
    return Continues(mode_);
}

}  // namespace calvex
