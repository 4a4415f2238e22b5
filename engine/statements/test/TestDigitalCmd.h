// TEST_DIGITAL: judges digital inputs first..last (counted from 1) read as
// one word, the first input in bit 0.
#pragma once

#include "statements/test/MeasuredTestCmd.h"

namespace calvex {

class TTestDigitalCmd final : public TMeasuredTestCmd {
public:
    // `lastBit` is null for the single-input form, which reads `firstBit`
    // only.
    TTestDigitalCmd(TInterpreter* interpreter, ExpressionPtr firstBit, ExpressionPtr lastBit,
                    ExpressionPtr expectation, int32_t mode, const std::string& message, ExpressionPtr kvp);

    // A word of more bits would be negative and read as a board failure.
    static constexpr int32_t kMaxBits = 31;

protected:
    bool ReadOperands() override;
    TReading Measure(TSample sample) override;
    std::string FailureLine(int32_t code) const override;
    std::string VerdictLine(int32_t value, int verdict) const override;
    std::u16string ReportUnit() override { return {}; }

private:
    ExpressionPtr firstBit_;
    ExpressionPtr lastBit_;
    int32_t first_ = 0;
    int32_t last_ = 0;
};

}  // namespace calvex
