// WAITWHILE: polls its condition statement every 10 ms until it turns false
// or the time-out passes.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TWaitWhileCmd final : public TCmd {
public:
    TWaitWhileCmd(TInterpreter* interpreter, ExpressionPtr timeout, int32_t mode, std::u16string message,
                  CmdPtr condition);

protected:
    bool ExecuteOne(int quiet) override;

private:
    bool Fail();

    ExpressionPtr timeout_;
    int32_t mode_;
    std::u16string message_;
    CmdPtr condition_;
};

}  // namespace calvex
