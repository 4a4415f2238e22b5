/*
 * Runs LOG: once past the breakpoint, it evaluates the message, logs the statement line, then
 * writes the text through the interpreter at the level fixed when parsing.
 */
#include "statements/messages/LogCmd.h"

#include "interpreter/Interpreter.h"
#include "platform/Text.h"

namespace calvex {

TLogCmd::TLogCmd(TInterpreter* interpreter, ExpressionPtr message, int level, int32_t indent)
    : TCmd(interpreter), message_(std::move(message)), level_(level), indent_(indent) {}

bool TLogCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const std::u16string text = message_->GetStringValue(kNoIndex);
    // A message that failed to evaluate writes nothing to the test log.
    if (OperandFailed()) return Unevaluated();
    LogFormat(kLogStatement, false, "(%3d) LOG \"%s\" INDENT = %d\t", Line(), platform::ToUtf8(text).c_str(),
              indent_);
    // An empty or failing interpolation writes nothing and stops the chain.
    return Interpreter()->Log(text, level_, indent_, 0, true);
}

}  // namespace calvex
