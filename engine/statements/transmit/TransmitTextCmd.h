// TRANSMIT_SERIAL and TRANSMIT_RS485 (the board's serial lines) and
// TRANSMIT_TCP, TRANSMIT_COM and TRANSMIT_VISA (the script's channels):
// rows of one class, since they differ only in where the bytes go and in
// the words of their lines. Each shows its data in the printable rendering.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TTransmitTextCmd final : public TTransmitCmd {
public:
    enum class TTarget { kSerial, kRs485, kTcp, kCom, kVisa };

    // `message` is null for TRANSMIT_SERIAL without one; `logMode` null is 0.
    TTransmitTextCmd(TInterpreter* interpreter, TTarget target, ExpressionPtr channel, ExpressionPtr logMode,
                     ExpressionPtr message);

protected:
    bool ExecuteOne(int quiet) override;

private:
    struct TRow;
    static const TRow& RowOf(TTarget target);

    // TRANSMIT_SERIAL without a message: an empty write, a line without
    // verdict.
    bool WriteNothing(int32_t channel);

    const TRow& row_;
};

}  // namespace calvex
