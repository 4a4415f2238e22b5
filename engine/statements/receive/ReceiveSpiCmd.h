// RECEIVE_SPI: the bytes an SPI channel of the board received, into the
// entries of _IN_; no template, and a failure stops the run.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TReceiveSpiCmd final : public TCmd {
public:
    // `logMode` null is 0.
    TReceiveSpiCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr logMode);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr channel_;
    ExpressionPtr logMode_;
};

}  // namespace calvex
