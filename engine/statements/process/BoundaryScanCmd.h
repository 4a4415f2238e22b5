// BOUNDARY_SCAN: runs the boundary-scan tool of a configured controller on
// a project and a test; the tool's exit code goes to _IN_.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TBoundaryScanCmd final : public TCmd {
public:
    TBoundaryScanCmd(TInterpreter* interpreter, ExpressionPtr controller, ExpressionPtr uut, ExpressionPtr test);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr controller_, uut_, test_;
};

}  // namespace calvex
