/*
 * Sets the voltage and current limit of a supply channel. It evaluates all three values, passes
 * them to ConfigSupply through Sent, logs the line and ends through Conclude.
 */
#include "statements/config/ConfigSupplyCmd.h"

#include "interpreter/ScriptHardware.h"

namespace calvex {

TConfigSupplyCmd::TConfigSupplyCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr millivolts,
                                   ExpressionPtr milliamps)
    : TConfigCmd(interpreter),
      channel_(std::move(channel)),
      millivolts_(std::move(millivolts)),
      milliamps_(std::move(milliamps)) {}

bool TConfigSupplyCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    const int32_t millivolts = millivolts_->GetIntValue(kNoIndex);
    const int32_t milliamps = milliamps_->GetIntValue(kNoIndex);
    // The values are passed in millivolts and milliamps, so 5 V with a 0.5 A limit is sent as 5000
    // and 500.
    const ResultCode code = Sent([&] { return Hardware().ConfigSupply(channel, millivolts, milliamps); });
    LogFormat(kLogStatement, true, "(%3d) CONFIG_SUPPLY[%d] VOLTAGE = %d mV, CURRENTLIMIT = %d mA\tSuccess = %d",
              Line(), channel, millivolts, milliamps, Succeeded(code));
    return Conclude(code);
}

}  // namespace calvex
