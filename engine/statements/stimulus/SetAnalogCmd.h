// SET_ANALOG: sets an analog output to the value in millivolts.
#pragma once

#include "statements/stimulus/ChannelOutputCmd.h"

namespace calvex {

class TSetAnalogCmd final : public TChannelOutputCmd {
public:
    TSetAnalogCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr value)
        : TChannelOutputCmd(interpreter, std::move(channel), std::move(value), "SET_ANALOG", " mV", true) {}

protected:
    ThwError_t Apply(TTesterHardware& hardware, int32_t channel, int32_t value) override;
};

}  // namespace calvex
