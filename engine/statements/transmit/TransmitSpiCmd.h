// TRANSMIT_SPI: a message, or the first n entries of an array variable
// (each cut to 8 bits), out of an SPI channel of the board.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "interpreter/Cmd.h"

namespace calvex {

class TTransmitSpiCmd final : public TTransmitCmd {
public:
    // The message form.
    TTransmitSpiCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr logMode, ExpressionPtr message);
    // The array form: `count` entries of the array `arrayName`.
    TTransmitSpiCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr logMode, ExpressionPtr count,
                    std::u16string arrayName);

protected:
    bool ExecuteOne(int quiet) override;

private:
    // The array's entries 0 .. count-1; nullopt after the refusal is
    // reported.
    std::optional<std::vector<uint8_t>> ArrayBytes();

    ExpressionPtr count_;
    std::u16string arrayName_;
};

}  // namespace calvex
