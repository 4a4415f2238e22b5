/*
 * Runs FAIL: it logs the evaluated message as a failure at the statement's indent and marks the
 * flow category. Unless the reaction is IGNORE, it sets the test-failed error symbol, and the
 * failure report under that reaction decides whether the chain goes on.
 */
#include "statements/messages/FailCmd.h"

#include "interpreter/Interpreter.h"
#include "platform/Text.h"

namespace calvex {

TFailCmd::TFailCmd(TInterpreter* interpreter, ExpressionPtr message, int32_t mode, int32_t indent)
    : TCmd(interpreter), message_(std::move(message)), mode_(mode), indent_(indent) {}

bool TFailCmd::ExecuteOne(int) {
    // The message is read before the breakpoint check.
    const std::u16string text = message_->GetStringValue(kNoIndex);
    if (!PassBreakpoint()) return false;
    if (OperandFailed()) return Unevaluated();
    LogFormat(kLogStatement, false, "(%3d) FAIL \"%s\" INDENT = %d", Line(), platform::ToUtf8(text).c_str(), indent_);
    Interpreter()->Log(text, kLogFailure, indent_, 0, true);
    Interpreter()->SetLastCategory(kCategoryFlow);
    if (mode_ != kIgnore) Interpreter()->SetErrorSymbols(kErrorTestFailed);
    return ReportFailure(mode_, result::kFailStatement);
}

}  // namespace calvex
