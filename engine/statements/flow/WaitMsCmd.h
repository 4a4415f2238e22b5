// WAITMS: waits a number of milliseconds; an abort ends the wait and the
// script.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TWaitMsCmd final : public TCmd {
public:
    TWaitMsCmd(TInterpreter* interpreter, ExpressionPtr delay);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr delay_;
};

}  // namespace calvex
