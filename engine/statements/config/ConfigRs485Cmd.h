// CONFIG_RS485: sets up the board's RS485 line.
#pragma once

#include "statements/config/ConfigCmd.h"

namespace calvex {

class TConfigRs485Cmd final : public TConfigCmd {
public:
    // `parity`: NONE 0, ODD 1, EVEN 2; `eol`: the end-of-line code.
    TConfigRs485Cmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr baud, int32_t parity,
                    int32_t threshold, int32_t timeout, int32_t eol);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr channel_, baud_;
    int32_t parity_, threshold_, timeout_, eol_;
};

}  // namespace calvex
