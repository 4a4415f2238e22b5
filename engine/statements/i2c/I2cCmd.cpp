/*
 * Gives the I2C statements the tester hardware and one shared ending: error symbols, stimulus
 * category and result, with kAbort on any code other than kSuccess.
 */
#include "statements/i2c/I2cCmd.h"

#include "interpreter/Interpreter.h"

namespace calvex {

IScriptHardware& TI2cCmd::Hardware() const { return Interpreter()->GetTesterHardware(); }

bool TI2cCmd::Conclude(ResultCode code, bool passed) {
    Interpreter()->SetErrorSymbols(passed ? 0 : kErrorTestFailed);
    Interpreter()->SetLastCategory(kCategoryStimulus);
    result_ = code;
    if (code == result::kSuccess) return true;
    return ReportFailure(kAbort, code);
}

}  // namespace calvex
