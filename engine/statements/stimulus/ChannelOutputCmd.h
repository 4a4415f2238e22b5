// SET_SUPPLY, SET_ANALOG, SET_PWM and SET_USB: a channel, a value, one board
// call and the line "(%3d) KEYWORD[%d] = %d\tSuccess = %d". They differ only
// in the row of kChannelOutputs they run with.
#pragma once

#include "base/ResultCodes.h"
#include "statements/stimulus/StimulusCmd.h"

namespace calvex {

struct TChannelOutput {
    const char* keyword;
    const char* unit;  // follows the value in the line (" mV" or empty)
    bool valueFirst;   // the value is evaluated before the channel
    ThwError_t (*apply)(IScriptHardware& hardware, int32_t channel, int32_t value);
};

// SET_SUPPLY: switches a supply on (nonzero value) or off; the line shows
// the value as written.
extern const TChannelOutput kSetSupply;
// SET_ANALOG: sets an analog output to the value in millivolts.
extern const TChannelOutput kSetAnalog;
// SET_PWM: switches a PWM output on (nonzero value) or off.
extern const TChannelOutput kSetPwm;
// SET_USB: switches the power of a USB port on (nonzero value) or off.
extern const TChannelOutput kSetUsb;

class TChannelOutputCmd final : public TStimulusCmd {
public:
    TChannelOutputCmd(TInterpreter* interpreter, const TChannelOutput& output, ExpressionPtr channel,
                      ExpressionPtr value);

protected:
    bool ExecuteOne(int quiet) override;

private:
    const TChannelOutput& output_;
    ExpressionPtr channel_;
    ExpressionPtr value_;
};

}  // namespace calvex
