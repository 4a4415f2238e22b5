#include "statements/flow/WhileCmd.h"

#include "interpreter/Interpreter.h"

namespace calvex {

TWhileCmd::TWhileCmd(TInterpreter* interpreter, int32_t line, ExpressionPtr condition, CmdPtr body)
    : TCmd(interpreter, line), condition_(std::move(condition)), body_(std::move(body)) {}

bool TWhileCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    LogFormat(kLogStatement, false, "(%3d) WHILE\t\t", Line());
    // A failing body does not end the loop by itself: its reaction either
    // stopped the run, which the next test sees, or let it go on.
    bool ok = true;
    while (Holds() && !interpreter.IsStopped()) {
        ok = !body_ || body_->Execute(0);
        if (interpreter.CheckBreakpoint(*this) != 0) return false;
    }
    if (OperandFailed()) return Unevaluated();
    LogFormat(kLogStatement, false, "(%3d) ENDWHILE\t\t", Line());
    interpreter.SetLastCategory(kCategoryFlow);
    return ok;
}

// False too when the condition could not be evaluated: the body never runs
// on a value the script did not get.
bool TWhileCmd::Holds() const { return condition_->GetIntValue(kNoIndex) != 0 && !OperandFailed(); }

}  // namespace calvex
