// CONFIG_SERIAL: sets up a UART line of the board.
#pragma once

#include "channels/EolMode.h"
#include "statements/config/ConfigCmd.h"

namespace calvex {

// Who sends and takes the line's packets: the script, or the board with the
// serial-field packets.
enum TTransferMode : int32_t { kTransferManual = 0, kTransferAuto = 1 };

// The option words as the board takes them.
struct TSerialWords {
    int32_t parity = kParityNone;
    int32_t txMode = kTransferManual;
    int32_t rxMode = kTransferManual;
    int32_t eol = kEolNone;
};

class TConfigSerialCmd final : public TConfigCmd {
public:
    TConfigSerialCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr baud, ExpressionPtr threshold,
                     ExpressionPtr timeout, ExpressionPtr stxMode, TSerialWords words);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr channel_, baud_, threshold_, timeout_, stxMode_;
    TSerialWords words_;
};

}  // namespace calvex
