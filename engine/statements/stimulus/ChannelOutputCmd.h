// Base of SET_SUPPLY, SET_ANALOG, SET_PWM and SET_USB: a channel, a value,
// one board call and the line "(%3d) KEYWORD[%d] = %d\tSuccess = %d".
#pragma once

#include "base/ResultCodes.h"
#include "statements/stimulus/StimulusCmd.h"

namespace calvex {

class TChannelOutputCmd : public TStimulusCmd {
protected:
    // `unit` follows the value in the line (" mV" or empty); `valueFirst`
    // evaluates the value before the channel.
    TChannelOutputCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr value, const char* keyword,
                      const char* unit, bool valueFirst);

    bool ExecuteOne(int quiet) final;
    virtual ThwError_t Apply(TTesterHardware& hardware, int32_t channel, int32_t value) = 0;

private:
    ExpressionPtr channel_;
    ExpressionPtr value_;
    const char* keyword_;
    const char* unit_;
    bool valueFirst_;
};

}  // namespace calvex
