// SET_SUPPLY: switches a supply on (nonzero value) or off; the line shows
// the value as written.
#pragma once

#include "statements/stimulus/ChannelOutputCmd.h"

namespace calvex {

class TSetSupplyCmd final : public TChannelOutputCmd {
public:
    TSetSupplyCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr value)
        : TChannelOutputCmd(interpreter, std::move(channel), std::move(value), "SET_SUPPLY", "", false) {}

protected:
    ThwError_t Apply(TTesterHardware& hardware, int32_t channel, int32_t value) override;
};

}  // namespace calvex
