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
    // `value` is the evaluated default, null without one.
    void Create(TConstant* value);
    void FillArray(TVariable& variable);
    void LogDeclaration(TConstant* value);

    std::u16string name_;
    ExpressionPtr defaultValue_;
    std::unique_ptr<TSetOfValues> defaultValues_;
    bool global_;
    bool array_;
};

}  // namespace calvex
