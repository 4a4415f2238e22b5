// TEST_SUPPLYCURRENT: judges the current drawn from a supply, in mA.
#pragma once

#include "statements/test/MeasuredTestCmd.h"

namespace calvex {

// Supplies the measuring steps for supply current; it has no UNIT operand and concludes in its own
// category.
class TTestSupplyCurrentCmd final : public TMeasuredTestCmd {
public:
    TTestSupplyCurrentCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr expectation, int32_t mode,
                          const std::string& message, ExpressionPtr kvp);

protected:
    bool ReadOperands() override;
    TReading Measure(TSample sample) override;
    std::string FailureLine(int32_t code) const override;
    std::string VerdictLine(int32_t value, int verdict) const override;
    // The key-value unit is fixed, because the constructor passes no UNIT operand.
    std::u16string ReportUnit() override { return u"mA"; }

private:
    ExpressionPtr channel_;
    // Supply number from the last ReadOperands, kept for the log lines.
    int32_t supply_ = 0;
};

}  // namespace calvex
