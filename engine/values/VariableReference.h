// Use of a variable in an expression: by name, optionally with an index
// expression and a bit number.
#pragma once

#include "values/Expression.h"

namespace calvex {

class ScriptServices;
class TVariable;

constexpr int32_t kWholeValue = -1;

class TVariableReference : public TExpression {
public:
    TVariableReference(ScriptServices& interpreter, std::u16string name, ExpressionPtr index,
                       int32_t bit = kWholeValue);

    std::unique_ptr<TConstant> Evaluate(int32_t index) override;
    int32_t GetIntValue(int32_t index) override;
    std::u16string GetStringValue(int32_t index) override;
    bool IsString() override;

    const std::u16string& Name() const { return name_; }

private:
    // The variable, or null after reporting it unknown.
    TVariable* Resolve();
    int32_t Index();

    ScriptServices& interpreter_;
    std::u16string name_;
    int32_t bit_;
    ExpressionPtr index_;
};

}  // namespace calvex
