/*
 * Defines the four channel output rows and the statement that runs them. Each row gives the
 * keyword, the unit shown after the value, the order of the operands and a function making the one
 * board call. ExecuteOne evaluates both operands in the row's order and publishes the value in the
 * output variable. It then calls the board under Sent, logs the line and concludes as a stimulus.
 */
#include "statements/stimulus/ChannelOutputCmd.h"

#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"

namespace calvex {

// Supply, PWM and USB give the board only on or off: a value of 5 switches the output on, while
// the line still shows 5.
const TChannelOutput kSetSupply{"SET_SUPPLY", "", false, [](IScriptHardware& hardware, int32_t channel, int32_t value) {
                                    return hardware.SetSupply(channel, value != 0);
                                }};
const TChannelOutput kSetAnalog{
    "SET_ANALOG", " mV", true,
    [](IScriptHardware& hardware, int32_t channel, int32_t value) { return hardware.SetAnalog(channel, value); }};
const TChannelOutput kSetPwm{"SET_PWM", "", false, [](IScriptHardware& hardware, int32_t channel, int32_t value) {
                                 return hardware.SetPwm(channel, value != 0);
                             }};
const TChannelOutput kSetUsb{"SET_USB", "", false, [](IScriptHardware& hardware, int32_t channel, int32_t value) {
                                 return hardware.SetUsb(channel, value != 0);
                             }};

TChannelOutputCmd::TChannelOutputCmd(TInterpreter* interpreter, const TChannelOutput& output, ExpressionPtr channel,
                                     ExpressionPtr value)
    : TStimulusCmd(interpreter), output_(output), channel_(std::move(channel)), value_(std::move(value)) {}

bool TChannelOutputCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    int32_t channel = 0;
    int32_t value = 0;
    // Only SET_ANALOG evaluates the value first.
    if (output_.valueFirst) {
        value = value_->GetIntValue(kNoIndex);
        channel = channel_->GetIntValue(kNoIndex);
    } else {
        channel = channel_->GetIntValue(kNoIndex);
        value = value_->GetIntValue(kNoIndex);
    }
    Interpreter()->SetOutInt(value, kNoIndex);
    const ThwError_t code = Sent([&] { return output_.apply(Hardware(), channel, value); });
    LogFormat(kLogStatement, true, "(%3d) %s[%d] = %d%s\tSuccess = %d", Line(), output_.keyword, channel, value,
              output_.unit, code == kHwOk ? 1 : 0);
    return Conclude(code, kCategoryStimulus);
}

}  // namespace calvex
