// CONFIG_CAN: sets up a CAN channel of the board.
#pragma once

#include "statements/config/ConfigCmd.h"

namespace calvex {

class TConfigCanCmd final : public TConfigCmd {
public:
    TConfigCanCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr baud, ExpressionPtr extended);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr channel_, baud_, extended_;
};

}  // namespace calvex
