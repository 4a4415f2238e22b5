/*
 * Runs I2C_START or I2C_STOP, chosen by the condition given at construction. It evaluates the bus
 * number, makes the matching hardware call inside Sent, logs under the statement's name, and
 * passes the code to Conclude, where only kSuccess passes.
 */
#include "statements/i2c/I2cBusCmd.h"

#include "interpreter/ScriptHardware.h"

namespace calvex {

TI2cBusCmd::TI2cBusCmd(TInterpreter* interpreter, TCondition condition, ExpressionPtr channel)
    : TI2cCmd(interpreter, std::move(channel)), condition_(condition) {}

bool TI2cBusCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    const bool start = condition_ == TCondition::kStart;
    const ResultCode code = Sent([&] { return start ? Hardware().I2cStart(channel) : Hardware().I2cStop(channel); });
    LogFormat(kLogStatement, true, "(%3d) %s[%d]\tSuccess = %d", Line(), start ? "I2C_START" : "I2C_STOP", channel,
              code == result::kSuccess ? 1 : 0);
    return Conclude(code, code == result::kSuccess);
}

}  // namespace calvex
