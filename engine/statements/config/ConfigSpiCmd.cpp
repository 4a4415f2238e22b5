/*
 * Sets up an SPI channel of the board. It evaluates the channel and baud rate, passes them with
 * the fixed clock-idle level and transmit edge to ConfigSpi through Sent, logs the line and ends
 * through Conclude.
 */
#include "statements/config/ConfigSpiCmd.h"

#include "interpreter/ScriptHardware.h"

namespace calvex {

TConfigSpiCmd::TConfigSpiCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr baud,
                             int32_t clockIdle, int32_t txEdge)
    : TConfigCmd(interpreter),
      channel_(std::move(channel)),
      baud_(std::move(baud)),
      clockIdle_(clockIdle),
      txEdge_(txEdge) {}

bool TConfigSpiCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    const int32_t baud = baud_->GetIntValue(kNoIndex);
    const ResultCode code = Sent([&] { return Hardware().ConfigSpi(channel, baud, clockIdle_, txEdge_); });
    LogFormat(kLogStatement, true,
              "(%3d) CONFIG_SPI[%d] BAUDRATE = %d, CLK Idle level = '%c', Tx Edge = %s\tSuccess = %d", Line(), channel,
              baud, clockIdle_ != 0 ? 'H' : 'L', txEdge_ != 0 ? "Active to Idle" : "Idle to Active", Succeeded(code));
    return Conclude(code);
}

}  // namespace calvex
