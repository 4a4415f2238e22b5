// IF / ELIF / ELSE: runs the body of the first branch whose condition holds,
// else the ELSE body. The branches are kept side by side rather than nested,
// so a long ELIF chain cannot exhaust the stack.
#pragma once

#include <vector>

#include "interpreter/Cmd.h"

namespace calvex {

// One IF or ELIF branch: the line it starts on, its condition and its body.
struct TIfBranch {
    int32_t line = 0;
    ExpressionPtr condition;
    CmdPtr body;
};

class TIfCmd final : public TCmd {
public:
    // The first branch is the IF itself; `elseBody` may be null.
    TIfCmd(TInterpreter* interpreter, std::vector<TIfBranch> branches, CmdPtr elseBody);

protected:
    bool ExecuteOne(int quiet) override;

private:
    std::vector<TIfBranch> branches_;
    CmdPtr elseBody_;
};

}  // namespace calvex
