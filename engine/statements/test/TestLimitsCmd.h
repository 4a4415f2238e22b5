// TEST_LIMITS: judges a script value against the low and high limits of a
// name (key-value entries "<name>_low" and "<name>_high"), both inclusive.
#pragma once

#include "statements/test/JudgedTestCmd.h"

namespace calvex {

class TTestLimitsCmd final : public TJudgedTestCmd {
public:
    TTestLimitsCmd(TInterpreter* interpreter, ExpressionPtr limitName, ExpressionPtr value, int32_t mode,
                   const std::string& message, ExpressionPtr kvp, ExpressionPtr unit);

protected:
    bool ExecuteOne(int quiet) override;

private:
    // Neither limit exists: reported unless WAITWHILE polls quietly.
    bool Undefined(int quiet, const std::u16string& name);

    ExpressionPtr limitName_;
    ExpressionPtr value_;
};

}  // namespace calvex
