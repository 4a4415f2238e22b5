// CONFIG_SPI: sets up an SPI channel of the board.
#pragma once

#include "statements/config/ConfigCmd.h"

namespace calvex {

class TConfigSpiCmd final : public TConfigCmd {
public:
    // `clockIdle`: non-zero idles high; `txEdge`: non-zero sends on the
    // active-to-idle edge.
    TConfigSpiCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr baud, int32_t clockIdle,
                  int32_t txEdge);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr channel_, baud_;
    int32_t clockIdle_, txEdge_;
};

}  // namespace calvex
