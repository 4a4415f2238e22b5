// WHILE: runs its body as long as its condition holds and the run goes on.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TWhileCmd final : public TCmd {
public:
    // `line` is where the WHILE stands.
    TWhileCmd(TInterpreter* interpreter, int32_t line, ExpressionPtr condition, CmdPtr body);

protected:
    bool ExecuteOne(int quiet) override;

private:
    bool Holds() const;

    ExpressionPtr condition_;
    CmdPtr body_;
};

}  // namespace calvex
