// CONFIG_LIMITS: defines a named limit as the key-value pairs name_low and
// name_high, each only when given.
#pragma once

#include "statements/config/ConfigCmd.h"

namespace calvex {

class TConfigLimitsCmd final : public TConfigCmd {
public:
    // Either bound may be null.
    TConfigLimitsCmd(TInterpreter* interpreter, ExpressionPtr name, ExpressionPtr low, ExpressionPtr high);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr name_, low_, high_;
};

}  // namespace calvex
