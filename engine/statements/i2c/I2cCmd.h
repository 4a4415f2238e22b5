// Base of the I2C statements: each drives one I2C bus of the board and
// ends the same way.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class IScriptHardware;

class TI2cCmd : public TCmd {
protected:
    TI2cCmd(TInterpreter* interpreter, ExpressionPtr channel) : TCmd(interpreter), channel_(std::move(channel)) {}

    IScriptHardware& Hardware() const;
    // After the statement line: _ERROR_ (and _TEST_FAILED_) from the verdict
    // and the category; a failed board call stops the script.
    bool Conclude(ResultCode code, bool passed);

    ExpressionPtr channel_;
};

}  // namespace calvex
