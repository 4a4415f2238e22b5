// I2C_WRITE: one byte onto an I2C bus of the board; a byte the device does
// not acknowledge fails with the statement's reaction (CONTINUE unless an
// ELSE clause says otherwise).
#pragma once

#include "statements/i2c/I2cCmd.h"

namespace calvex {

class TI2cWriteCmd final : public TI2cCmd {
public:
    TI2cWriteCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr value, int32_t mode);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr value_;
    int32_t mode_;
};

}  // namespace calvex
