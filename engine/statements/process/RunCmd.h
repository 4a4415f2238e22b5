// RUN: starts an outside program without a shell. With MODE = WAIT (the
// default) the script waits for its end; EXPECT judges its exit code, which
// also goes to _IN_.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TRunCmd final : public TCmd {
public:
    TRunCmd(TInterpreter* interpreter, ExpressionPtr commandLine, bool wait, ExpressionPtr hide,
            ExpressionPtr condition, int32_t mode);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr commandLine_;
    bool wait_;
    ExpressionPtr hide_;
    ExpressionPtr condition_;  // may be null
    int32_t mode_;
};

}  // namespace calvex
