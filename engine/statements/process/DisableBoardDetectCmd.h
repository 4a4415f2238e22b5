// DISABLE_BOARDDETECT: for the rest of the script, removing the board does
// not stop the run (the next script starts with detection on again).
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TDisableBoardDetectCmd final : public TCmd {
public:
    explicit TDisableBoardDetectCmd(TInterpreter* interpreter) : TCmd(interpreter) {}

protected:
    bool ExecuteOne(int quiet) override;
};

}  // namespace calvex
