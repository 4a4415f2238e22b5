// Two-operand arithmetic, bitwise, comparison and logical operators (and NOT,
// whose right operand is empty).
#pragma once

#include "values/Expression.h"

namespace calvex {

class TDualOperandExpression : public TExpression {
public:
    TDualOperandExpression(ExpressionPtr left, int32_t code, ExpressionPtr right);

    std::unique_ptr<TConstant> Evaluate(int32_t index) override;
    int32_t GetIntValue(int32_t index) override;
    std::u16string GetStringValue(int32_t index) override;
    bool IsString() override;

private:
    bool TextMode();
    std::unique_ptr<TConstant> EvaluateText();
    int32_t EvaluateInteger();
    // Division and remainder: the divisor is tested first; 0 is reported.
    int32_t Divide();

    ExpressionPtr left_;
    int32_t code_;
    ExpressionPtr right_;
};

}  // namespace calvex
