#include "statements/flow/IfCmd.h"

#include "interpreter/Interpreter.h"

namespace calvex {

TIfCmd::TIfCmd(TInterpreter* interpreter, std::vector<TIfBranch> branches, CmdPtr elseBody)
    : TCmd(interpreter, branches.front().line), branches_(std::move(branches)), elseBody_(std::move(elseBody)) {}

bool TIfCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    for (TIfBranch& branch : branches_) {
        // Each ELIF is a statement of its own line for the debugger.
        if (&branch != &branches_.front() && !PassBreakpointAt(branch.line)) return false;
        const bool holds = branch.condition->GetIntValue(kNoIndex) != 0;
        // A condition that could not be evaluated is neither true nor false:
        // no branch runs on it.
        if (OperandFailed()) return Unevaluated();
        LogFormat(kLogStatement, false, "(%3d) IF\t\tCondition = %s", branch.line, holds ? "true" : "false");
        if (holds) return !branch.body || branch.body->Execute(0);
    }
    return !elseBody_ || elseBody_->Execute(0);
}

}  // namespace calvex
