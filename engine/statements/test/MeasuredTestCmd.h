// Base of the TEST_* statements that measure through the board (supply
// current, digital inputs, analog input, counter): a reading the board
// failed to give is a board failure, any value (a negative one too) is
// judged.
#pragma once

#include "statements/test/JudgedTestCmd.h"

namespace calvex {

class TMeasuredTestCmd : public TJudgedTestCmd {
protected:
    TMeasuredTestCmd(TInterpreter* interpreter, ExpressionPtr expectation, int32_t mode, const std::string& message,
                     ExpressionPtr kvp, ExpressionPtr unit, int32_t category, EngineText failureResource);

    bool ExecuteOne(int quiet) final;

    // Evaluates the operands; false when they were rejected (reported).
    virtual bool ReadOperands() = 0;
    virtual TReading Measure(TSample sample) = 0;
    virtual std::string FailureLine(int32_t code) const = 0;
    virtual std::string VerdictLine(int32_t value, int verdict) const = 0;

private:
    int32_t category_;
    EngineText failureResource_;
};

}  // namespace calvex
