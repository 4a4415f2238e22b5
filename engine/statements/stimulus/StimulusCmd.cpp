/*
 * Gives the stimulus statements the interpreter's tester hardware and one shared ending, which
 * records the statement category and the result and aborts the script when the board call failed.
 */
#include "statements/stimulus/StimulusCmd.h"

#include "interpreter/Interpreter.h"

namespace calvex {

IScriptHardware& TStimulusCmd::Hardware() const { return Interpreter()->GetTesterHardware(); }

bool TStimulusCmd::Conclude(ResultCode code, int32_t category) {
    Interpreter()->SetLastCategory(category);
    result_ = code;
    if (code == result::kSuccess) return true;
    return ReportFailure(kAbort, code);
}

}  // namespace calvex
