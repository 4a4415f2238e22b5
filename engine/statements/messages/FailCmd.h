// FAIL: makes the test fail with the script's message; by default the
// script goes on, so that the rest of the test still runs.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TFailCmd final : public TCmd {
public:
    TFailCmd(TInterpreter* interpreter, ExpressionPtr message, int32_t mode, int32_t indent);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr message_;
    int32_t mode_;
    int32_t indent_;
};

}  // namespace calvex
