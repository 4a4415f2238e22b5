// CONFIG_PWM: sets the frequency and duty cycle of a PWM output.
#pragma once

#include "statements/config/ConfigCmd.h"

namespace calvex {

class TConfigPwmCmd final : public TConfigCmd {
public:
    TConfigPwmCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr hertz, ExpressionPtr duty);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr channel_, hertz_, duty_;
};

}  // namespace calvex
