// TRANSMIT_CAN: one frame of at most 8 data bytes with an identifier on a
// CAN channel of the board.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TTransmitCanCmd final : public TTransmitCmd {
public:
    TTransmitCanCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr logMode, ExpressionPtr message,
                    ExpressionPtr id);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr id_;
};

}  // namespace calvex
