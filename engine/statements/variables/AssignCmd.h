// Assignment: a variable (or one entry of it) takes a value, or the result
// a value-giving statement leaves in _IN_.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TAssignCmd final : public TCmd {
public:
    // Either `statement` or `value` is given; `index` may be null.
    TAssignCmd(TInterpreter* interpreter, std::u16string name, ExpressionPtr index, CmdPtr statement,
               ExpressionPtr value);

protected:
    bool ExecuteOne(int quiet) override;

private:
    std::unique_ptr<TConstant> NewValue();
    void LogAssignment(TConstant& value, int32_t index);

    std::u16string name_;
    std::string nameUtf8_;
    ExpressionPtr index_;
    CmdPtr statement_;
    ExpressionPtr value_;
};

}  // namespace calvex
