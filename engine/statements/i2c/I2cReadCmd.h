// I2C_READ: one byte from an I2C bus of the board into _IN_.
#pragma once

#include "statements/i2c/I2cCmd.h"

namespace calvex {

class TI2cReadCmd final : public TI2cCmd {
public:
    TI2cReadCmd(TInterpreter* interpreter, ExpressionPtr channel) : TI2cCmd(interpreter, std::move(channel)) {}

protected:
    bool ExecuteOne(int quiet) override;
};

}  // namespace calvex
