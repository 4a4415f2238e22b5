// I2C_START and I2C_STOP: the start and stop conditions on an I2C bus of
// the board; rows of one class.
#pragma once

#include "statements/i2c/I2cCmd.h"

namespace calvex {

class TI2cBusCmd final : public TI2cCmd {
public:
    enum class TCondition { kStart, kStop };

    TI2cBusCmd(TInterpreter* interpreter, TCondition condition, ExpressionPtr channel);

protected:
    bool ExecuteOne(int quiet) override;

private:
    TCondition condition_;
};

}  // namespace calvex
