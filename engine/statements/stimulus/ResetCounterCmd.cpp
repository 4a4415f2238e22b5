/*
 * Runs RESET_COUNTER: evaluates the channel, clears that counter on the board under Sent and logs
 * the line with its success flag. It concludes in the other category rather than as a stimulus.
 */
#include "statements/stimulus/ResetCounterCmd.h"

#include "interpreter/ScriptHardware.h"

namespace calvex {

TResetCounterCmd::TResetCounterCmd(TInterpreter* interpreter, ExpressionPtr channel)
    : TStimulusCmd(interpreter), channel_(std::move(channel)) {}

bool TResetCounterCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    const ThwError_t code = Sent([&] { return Hardware().ResetCounter(channel); });
    LogFormat(kLogStatement, true, "(%3d) RESET_COUNTER[%d]\tSuccess = %d", Line(), channel, code == kHwOk ? 1 : 0);
    return Conclude(code, kCategoryOther);
}

}  // namespace calvex
