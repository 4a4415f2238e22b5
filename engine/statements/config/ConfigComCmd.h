// CONFIG_COM: opens the PC serial port COM<channel> as a script channel; an
// open channel of that number is closed first.
#pragma once

#include "statements/config/ConfigCmd.h"

namespace calvex {

class TConfigComCmd final : public TConfigCmd {
public:
    // `dataBits` and `stopBits` may be null (8 and 1); `parity`: NONE 0, ODD
    // 1, EVEN 2.
    TConfigComCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr baud, ExpressionPtr dataBits,
                  int32_t parity, ExpressionPtr stopBits, int32_t eol);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr channel_, baud_, dataBits_;
    int32_t parity_;
    ExpressionPtr stopBits_;
    int32_t eol_;
};

}  // namespace calvex
