// CONFIG_VISA: opens a VISA instrument as a script channel; an open channel
// of that number is closed first.
#pragma once

#include "statements/config/ConfigCmd.h"

namespace calvex {

class TConfigVisaCmd final : public TConfigCmd {
public:
    // `autoClose` may be null (1).
    TConfigVisaCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr instrument, ExpressionPtr autoClose);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr channel_, instrument_, autoClose_;
};

}  // namespace calvex
