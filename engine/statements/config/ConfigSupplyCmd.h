// CONFIG_SUPPLY: sets the voltage and current limit of a supply.
#pragma once

#include "statements/config/ConfigCmd.h"

namespace calvex {

class TConfigSupplyCmd final : public TConfigCmd {
public:
    TConfigSupplyCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr millivolts,
                     ExpressionPtr milliamps);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr channel_, millivolts_, milliamps_;
};

}  // namespace calvex
