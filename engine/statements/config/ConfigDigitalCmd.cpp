/*
 * Sets the output voltage of a digital group. It evaluates the group and the level in millivolts,
 * passes both to ConfigDigitalGroup through Sent, logs a line such as "= 3300 mV" and ends through
 * Conclude.
 */
#include "statements/config/ConfigDigitalCmd.h"

#include "interpreter/ScriptHardware.h"

namespace calvex {

TConfigDigitalCmd::TConfigDigitalCmd(TInterpreter* interpreter, ExpressionPtr group, ExpressionPtr millivolts)
    : TConfigCmd(interpreter), group_(std::move(group)), millivolts_(std::move(millivolts)) {}

bool TConfigDigitalCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const int32_t group = group_->GetIntValue(kNoIndex);
    const int32_t millivolts = millivolts_->GetIntValue(kNoIndex);
    // A failing code makes Conclude stop the script, since the statement has no ELSE clause.
    const ResultCode code = Sent([&] { return Hardware().ConfigDigitalGroup(group, millivolts); });
    LogFormat(kLogStatement, true, "(%3d) CONFIG_DIGITAL_GROUP[%d] = %d mV\tSuccess = %d", Line(), group, millivolts,
              Succeeded(code));
    return Conclude(code);
}

}  // namespace calvex
