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
    while (condition_->GetIntValue(kNoIndex) != 0 && !interpreter.IsStopped()) {
        ok = !body_ || body_->Execute(0);
        if (interpreter.CheckBreakpoint(*this) != 0) return false;
    }
    LogFormat(kLogStatement, false, "(%3d) ENDWHILE\t\t", Line());
    interpreter.SetLastCategory(kCategoryFlow);
    return ok;
}

}  // namespace calvex
