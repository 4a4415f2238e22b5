// RESET_COUNTER: clears a counter channel of the board.
#pragma once

#include "statements/stimulus/StimulusCmd.h"

namespace calvex {

class TResetCounterCmd final : public TStimulusCmd {
public:
    TResetCounterCmd(TInterpreter* interpreter, ExpressionPtr channel);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr channel_;
};

}  // namespace calvex
