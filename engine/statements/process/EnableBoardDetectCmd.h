// ENABLE_BOARDDETECT: removing the board stops the run again.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TEnableBoardDetectCmd final : public TCmd {
public:
    explicit TEnableBoardDetectCmd(TInterpreter* interpreter) : TCmd(interpreter) {}

protected:
    bool ExecuteOne(int quiet) override;
};

}  // namespace calvex
