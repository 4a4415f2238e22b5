// Unary operators, casts, comparisons against the reference value and the
// limit test.
#pragma once

#include "values/Expression.h"

namespace calvex {

class ScriptServices;

class TSingleOperandCondition : public TExpression {
public:
    // `interpreter` answers the limit test (code 22).
    TSingleOperandCondition(ScriptServices& interpreter, int32_t code, ExpressionPtr operand);

    std::unique_ptr<TConstant> Evaluate(int32_t index) override;
    int32_t GetIntValue(int32_t index) override;
    std::u16string GetStringValue(int32_t index) override;
    bool IsString() override;

private:
    ScriptServices& interpreter_;
    int32_t code_;
    ExpressionPtr operand_;
};

}  // namespace calvex
