// TEST_COUNTER: judges a counter channel: a count, a frequency or a pulse
// width, by the mode the channel was configured in.
#pragma once

#include "statements/test/MeasuredTestCmd.h"

namespace calvex {

class TTestCounterCmd final : public TMeasuredTestCmd {
public:
    TTestCounterCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr expectation, int32_t mode,
                    const std::string& message, ExpressionPtr kvp);

protected:
    bool ReadOperands() override;
    TReading Measure(TSample sample) override;
    std::string FailureLine(int32_t code) const override;
    std::string VerdictLine(int32_t value, int verdict) const override;
    // Asked of the board only when a report is made.
    std::u16string ReportUnit() override;

private:
    ExpressionPtr channel_;
    int32_t counter_ = 0;
};

}  // namespace calvex
