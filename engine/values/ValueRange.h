// An upward integer range "start .. end STEP step"; its bounds are read anew
// at each step.
#pragma once

#include "values/Expression.h"
#include "values/SetOfValues.h"

namespace calvex {

class TValueRange : public TSetOfValues {
public:
    TValueRange(ExpressionPtr start, ExpressionPtr end, ExpressionPtr step);

    bool IsString() override { return false; }
    bool GetFirstInt(int32_t& out) override;
    bool GetFirstString(std::u16string&) override { return false; }
    // Ends once the next value would pass the end, or pass the largest
    // integer (so a range up to it ends instead of wrapping around).
    bool GetNextInt(int32_t& out) override;
    bool GetNextString(std::u16string&) override { return false; }
    bool GetLastInt(int32_t& out) override;
    bool GetLastString(std::u16string&) override { return false; }
    bool Advances() override;

private:
    ExpressionPtr start_;
    ExpressionPtr end_;
    ExpressionPtr step_;
    int32_t current_ = 0;
    bool exhausted_ = false;
};

}  // namespace calvex
