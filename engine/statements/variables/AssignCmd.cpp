/*
 * Assigns either an evaluated expression or the value a nested statement leaves in _IN_ to a
 * declared variable, or to one entry of it. ExecuteOne checks that the name exists, passes the
 * breakpoint, and computes the value, then the index. If any operand failed, it stops without
 * changing the variable. It looks the variable up again before writing, then logs with a format
 * picked by the value's type and by whether an index was given.
 */
#include "statements/variables/AssignCmd.h"

#include "interpreter/Interpreter.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"
#include "values/Variable.h"

namespace calvex {

TAssignCmd::TAssignCmd(TInterpreter* interpreter, std::u16string name, ExpressionPtr index, CmdPtr statement,
                       ExpressionPtr value)
    : TCmd(interpreter),
      name_(std::move(name)),
      nameUtf8_(platform::ToUtf8(name_)),
      index_(std::move(index)),
      statement_(std::move(statement)),
      value_(std::move(value)) {}

bool TAssignCmd::ExecuteOne(int) {
    TInterpreter& interpreter = *Interpreter();
    // The name is checked before the breakpoint, so an undeclared name is refused even on a line
    // where the script would stop.
    if (!interpreter.FindVariable(name_))
        return Refuse(EngineStrings().Format16(EngineText::kVariableUndefined, nameUtf8_.c_str()));
    if (!PassBreakpoint()) return false;
    const std::unique_ptr<TConstant> value = NewValue();
    // With no index this is kNoIndex, which both setters and LogAssignment treat as the whole
    // variable.
    const int32_t index = index_ ? index_->GetIntValue(kNoIndex) : kNoIndex;
    // The variable keeps its value when the new one or its index could not be evaluated.
    if (OperandFailed()) return Unevaluated();
    // Found again: the statement or the evaluation may have replaced it.
    TVariable* variable = interpreter.FindVariable(name_);
    // If the variable is gone by now, the statement succeeds with nothing written or logged.
    if (!variable) return true;
    // The value's type, not the variable's, picks the setter.
    if (value->IsString())
        variable->SetStringValue(value->GetStringValue(kNoIndex), index);
    else
        variable->SetIntValue(value->GetIntValue(kNoIndex), index);
    LogAssignment(*value, index);
    return true;
}

std::unique_ptr<TConstant> TAssignCmd::NewValue() {
    // The constructor's callers give exactly one of `statement_` and `value_`.
    if (!statement_) return value_->Evaluate(kNoIndex);
    // The statement reports its own failures; its result is in _IN_.
    statement_->Execute(0);
    std::unique_ptr<TConstant> value = Interpreter()->GetInValue(kNoIndex);
    // If _IN_ holds nothing, the assignment gets 0.
    return value ? std::move(value) : std::make_unique<TConstant>(0);
}

void TAssignCmd::LogAssignment(TConstant& value, int32_t index) {
    if (value.IsString()) {
        const std::string text = platform::ToUtf8(value.GetStringValue(kNoIndex));
        if (index == kNoIndex)
            LogFormat(kLogStatement, false, "(%3d) ASSIGN %s = \"%s\"", Line(), nameUtf8_.c_str(), text.c_str());
        else
            LogFormat(kLogStatement, false, "(%3d) ASSIGN %s[%d] = \"%s\"", Line(), nameUtf8_.c_str(), index,
                      text.c_str());
    } else if (index == kNoIndex) {
        LogFormat(kLogStatement, false, "(%3d) ASSIGN %s = %d", Line(), nameUtf8_.c_str(),
                  value.GetIntValue(kNoIndex));
    } else {
        LogFormat(kLogStatement, false, "(%3d) ASSIGN %s[%d] = %d", Line(), nameUtf8_.c_str(), index,
                  value.GetIntValue(kNoIndex));
    }
}

}  // namespace calvex
