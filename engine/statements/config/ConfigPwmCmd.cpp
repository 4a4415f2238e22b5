/*
 * Sets the frequency and duty cycle of a board PWM output. It evaluates all three values, passes
 * them to ConfigPwm through Sent, logs the line and ends through Conclude.
 */
#include "statements/config/ConfigPwmCmd.h"

#include "interpreter/ScriptHardware.h"

namespace calvex {

TConfigPwmCmd::TConfigPwmCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr hertz, ExpressionPtr duty)
    : TConfigCmd(interpreter), channel_(std::move(channel)), hertz_(std::move(hertz)), duty_(std::move(duty)) {}

bool TConfigPwmCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    const int32_t hertz = hertz_->GetIntValue(kNoIndex);
    const int32_t duty = duty_->GetIntValue(kNoIndex);
    const ResultCode code = Sent([&] { return Hardware().ConfigPwm(channel, hertz, duty); });
    // "%%" prints a literal percent sign, so a duty of 25 logs "DUTY = 25%".
    LogFormat(kLogStatement, true, "(%3d) CONFIG_PWM[%d] FREQUENCY = %d Hz, DUTY = %d%%\tSuccess = %d", Line(), channel,
              hertz, duty, Succeeded(code));
    return Conclude(code);
}

}  // namespace calvex
