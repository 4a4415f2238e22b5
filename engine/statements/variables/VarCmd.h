// VAR: declares a variable, optionally GLOBAL, an array, with a default.
#pragma once

#include "interpreter/Cmd.h"
#include "values/SetOfValues.h"

namespace calvex {

class TVariable;

class TVarCmd final : public TCmd {
public:
    TVarCmd(TInterpreter* interpreter, std::u16string name, ExpressionPtr defaultValue,
            std::unique_ptr<TSetOfValues> defaultValues, bool global, bool array);

protected:
    bool ExecuteOne(int quiet) override;

private:
    static constexpr int32_t kMaxArrayEntries = 1'000'000;

    // `value` is the evaluated default, null without one. Empty, or why the
    // variable's values were refused.
    std::u16string Create(TConstant* value);
    std::u16string FillArray(TVariable& variable);
    void LogDeclaration(TConstant* value);

    std::u16string name_;
    ExpressionPtr defaultValue_;
    std::unique_ptr<TSetOfValues> defaultValues_;
    bool global_;
    bool array_;
};

}  // namespace calvex
