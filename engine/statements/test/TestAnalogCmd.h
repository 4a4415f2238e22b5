// TEST_ANALOG: judges an analog input, in mV.
#pragma once

#include "statements/test/MeasuredTestCmd.h"

namespace calvex {

// Supplies the measuring steps of TMeasuredTestCmd for one analog input, judged in category
// kCategoryTest with kAnalogTestFailed as the default failure text.
class TTestAnalogCmd final : public TMeasuredTestCmd {
public:
    TTestAnalogCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr expectation, int32_t mode,
                   const std::string& message, ExpressionPtr kvp, ExpressionPtr unit);

protected:
    bool ReadOperands() override;
    TReading Measure(TSample sample) override;
    std::string FailureLine(int32_t code) const override;
    std::string VerdictLine(int32_t value, int verdict) const override;

private:
    ExpressionPtr channel_;
    // Input number from the last ReadOperands, kept for the log lines.
    int32_t input_ = 0;
};

}  // namespace calvex
