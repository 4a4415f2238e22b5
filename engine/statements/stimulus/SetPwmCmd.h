// SET_PWM: switches a PWM output on (nonzero value) or off.
#pragma once

#include "statements/stimulus/ChannelOutputCmd.h"

namespace calvex {

class TSetPwmCmd final : public TChannelOutputCmd {
public:
    TSetPwmCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr value)
        : TChannelOutputCmd(interpreter, std::move(channel), std::move(value), "SET_PWM", "", false) {}

protected:
    ThwError_t Apply(TTesterHardware& hardware, int32_t channel, int32_t value) override;
};

}  // namespace calvex
