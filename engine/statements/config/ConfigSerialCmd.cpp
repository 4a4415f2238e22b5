/*
 * Configures a UART line of the board. It evaluates five expressions on each run, while the
 * parity, transfer modes and end-of-line code come from the TSerialWords fixed at construction.
 * All nine values reach ConfigSerial through Sent, and the log line shows each one as a number.
 */
#include "statements/config/ConfigSerialCmd.h"

#include "interpreter/ScriptHardware.h"

namespace calvex {

TConfigSerialCmd::TConfigSerialCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr baud,
                                   ExpressionPtr threshold, ExpressionPtr timeout, ExpressionPtr stxMode,
                                   TSerialWords words)
    : TConfigCmd(interpreter),
      channel_(std::move(channel)),
      baud_(std::move(baud)),
      threshold_(std::move(threshold)),
      timeout_(std::move(timeout)),
      stxMode_(std::move(stxMode)),
      words_(words) {}

bool TConfigSerialCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    const int32_t baud = baud_->GetIntValue(kNoIndex);
    // Unlike the optional COM bits, none of these expressions is checked for null, so all five
    // must be supplied when the statement is built.
    const int32_t threshold = threshold_->GetIntValue(kNoIndex);
    const int32_t timeout = timeout_->GetIntValue(kNoIndex);
    const int32_t stxMode = stxMode_->GetIntValue(kNoIndex);
    const ResultCode code = Sent([&] {
        // The argument order interleaves the two sources: parity and the transfer modes come
        // before the threshold, timeout and STX mode, and the end-of-line code comes last.
        return Hardware().ConfigSerial(channel, baud, words_.parity, words_.txMode, words_.rxMode, threshold, timeout,
                                       stxMode, words_.eol);
    });
    // The transfer modes are logged as numbers, so kTransferAuto shows as 1.
    LogFormat(kLogStatement, true,
              "(%3d) CONFIG_SERIAL[%d] BAUDRATE = %d, PARITY = %d, TXMODE = %d, RXMODE = %d,  RXTRHESHOLD = %d, "
              "RXTIMEOUT = %d, STXMODE = %d, EOL = %d\tSuccess = %d",
              Line(), channel, baud, words_.parity, words_.txMode, words_.rxMode, threshold, timeout, stxMode,
              words_.eol, Succeeded(code));
    return Conclude(code);
}

}  // namespace calvex
