#include "statements/flow/ForCmd.h"

#include "interpreter/Interpreter.h"
#include "platform/Text.h"
#include "values/Variable.h"

namespace calvex {

TForCmd::TForCmd(TInterpreter* interpreter, int32_t line, std::u16string name, std::unique_ptr<TSetOfValues> values,
                 CmdPtr body)
    : TCmd(interpreter, line),
      name_(std::move(name)),
      nameUtf8_(platform::ToUtf8(name_)),
      values_(std::move(values)),
      body_(std::move(body)) {}

bool TForCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    bool ok = true;
    const bool goOn = values_->IsString() ? LoopOverTexts(ok) : LoopOverIntegers(ok);
    // A bound or step that could not be evaluated ends the loop before the
    // next pass; the value model has reported it and stopped the script.
    if (OperandFailed()) return Unevaluated();
    return goOn && ok;
}

// Every bound and the step are evaluated before the first pass, so that no
// pass runs on a walk that cannot be evaluated whole.
bool TForCmd::BoundsEvaluate() {
    int32_t last = 0;
    values_->GetLastInt(last);
    values_->Advances();
    return !OperandFailed();
}

// Looked up on every pass: the body may run statements that replace it.
TVariable& TForCmd::LoopVariable() {
    TVariable* variable = Interpreter()->FindVariable(name_);
    return variable ? *variable : *Interpreter()->AddIntVariable(name_, 0, false, false);
}

bool TForCmd::Pass(bool& ok) {
    ok = !body_ || body_->Execute(0);
    return Interpreter()->CheckBreakpoint(*this) == 0;
}

bool TForCmd::LoopOverTexts(bool& ok) {
    std::u16string value;
    bool more = values_->GetFirstString(value) && !OperandFailed();
    while (more) {
        LoopVariable().SetStringValue(value, kNoIndex);
        LogFormat(kLogStatement, false, "(%3d) FOR: #%s = \"%s\"", Line(), nameUtf8_.c_str(),
                  platform::ToUtf8(value).c_str());
        if (!Pass(ok)) return false;
        more = values_->GetNextString(value) && !OperandFailed() && ok && !Interpreter()->IsStopped();
    }
    return true;
}

bool TForCmd::LoopOverIntegers(bool& ok) {
    int32_t value = 0;
    bool more = values_->GetFirstInt(value) && BoundsEvaluate();
    while (more) {
        LoopVariable().SetIntValue(value, kNoIndex);
        LogFormat(kLogStatement, false, "(%3d) FOR: #%s = %d", Line(), nameUtf8_.c_str(), value);
        if (!Pass(ok)) return false;
        more = values_->GetNextInt(value) && !OperandFailed() && ok && !Interpreter()->IsStopped();
    }
    return true;
}

}  // namespace calvex
