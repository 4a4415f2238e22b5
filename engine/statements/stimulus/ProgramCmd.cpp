/*
 * Runs PROGRAM: asks the board to program the slot from the file, if one is named, stores 1 or 0
 * in _IN_ and logs the line with PROD or TEST. A failure is reported with kAbortAll whatever the
 * quiet flag, naming the file and the line where the programmer stopped.
 */
#include "statements/stimulus/ProgramCmd.h"

#include <algorithm>

#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"
#include "platform/Text.h"

namespace calvex {

TProgramCmd::TProgramCmd(TInterpreter* interpreter, int32_t slot, ExpressionPtr file, bool production)
    : TStimulusCmd(interpreter), slot_(slot), file_(std::move(file)), production_(production) {}

bool TProgramCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    // With no file operand, an empty name is passed.
    std::u16string file = file_ ? file_->GetStringValue(kNoIndex) : std::u16string();
    const ThwError_t code = Sent([&] { return Hardware().Program(slot_, file, production_); });
    Interpreter()->SetInInt(code == kHwOk ? 1 : 0, kNoIndex);
    const std::string name = platform::ToUtf8(file);
    LogFormat(kLogStatement, true, "(%3d) PROGRAM[%d] = '%s', TYPE = %s\tSuccess = %d", Line(), slot_, name.c_str(),
              production_ ? "PROD" : "TEST", code == kHwOk ? 1 : 0);
    Interpreter()->SetLastCategory(kCategoryOther);
    result_ = code;
    if (code == kHwOk) return true;
    if (OperandFailed()) return Unevaluated();
    // The programmer knows the line of the file where it stopped, if any:
    // the message names the file and that line.
    const int32_t stoppedAt = Hardware().GetProgrammerState(slot_);
    Interpreter()->ReportError(kAbortAll, code, this, file, std::max(stoppedAt, 0));
    return false;
}

}  // namespace calvex
