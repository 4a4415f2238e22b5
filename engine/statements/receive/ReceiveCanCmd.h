// RECEIVE_CAN: one frame from a CAN channel of the board, published in
// _IN_ and the _CAN_RX_* variables, matched against the template; an
// expected identifier, when given, must be the frame's.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TReceiveCanCmd final : public TReceiveCmd {
public:
    // `id` null accepts any identifier; `logMode` null is 0.
    TReceiveCanCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr expected, ExpressionPtr id,
                   ExpressionPtr timeout, int32_t mode, ExpressionPtr logMode);

protected:
    bool ExecuteOne(int quiet) override;

private:
    // The _CAN_* variables the script has, whatever the result.
    void Publish(int32_t channel, uint32_t id, std::span<const uint8_t> data);
};

}  // namespace calvex
