// SET_USB: switches the power of a USB port on (nonzero value) or off.
#pragma once

#include "statements/stimulus/ChannelOutputCmd.h"

namespace calvex {

class TSetUsbCmd final : public TChannelOutputCmd {
public:
    TSetUsbCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr value)
        : TChannelOutputCmd(interpreter, std::move(channel), std::move(value), "SET_USB", "", false) {}

protected:
    ThwError_t Apply(TTesterHardware& hardware, int32_t channel, int32_t value) override;
};

}  // namespace calvex
