// A call of a declared function; the declaration is bound when the call is
// parsed.
#pragma once

#include "values/FunctionTable.h"

namespace calvex {

class TFunctionCall : public TExpression {
public:
    // Reports an unknown name or a wrong number of arguments.
    TFunctionCall(ScriptServices& interpreter, std::u16string name, ArgumentList arguments);

    std::unique_ptr<TConstant> Evaluate(int32_t index) override;
    int32_t GetIntValue(int32_t index) override;
    std::u16string GetStringValue(int32_t index) override;
    bool IsString() override;

    const TFunctionDecl* Declaration() const { return declaration_; }

private:
    std::u16string name_;
    ArgumentList arguments_;
    TFunctionDecl* declaration_;
};

}  // namespace calvex
