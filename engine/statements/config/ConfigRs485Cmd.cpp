/*
 * Configures the board's RS485 line. Only the channel and baud rate are evaluated when the
 * statement runs; the parity, receive threshold, receive timeout and end-of-line code are fixed at
 * construction. All six values pass to ConfigRs485 through Sent, and the statement ends through
 * Conclude.
 */
#include "statements/config/ConfigRs485Cmd.h"

#include "interpreter/ScriptHardware.h"

namespace calvex {

TConfigRs485Cmd::TConfigRs485Cmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr baud,
                                 int32_t parity, int32_t threshold, int32_t timeout, int32_t eol)
    : TConfigCmd(interpreter),
      channel_(std::move(channel)),
      baud_(std::move(baud)),
      parity_(parity),
      threshold_(threshold),
      timeout_(timeout),
      eol_(eol) {}

bool TConfigRs485Cmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    const int32_t baud = baud_->GetIntValue(kNoIndex);
    const ResultCode code =
        Sent([&] { return Hardware().ConfigRs485(channel, baud, parity_, threshold_, timeout_, eol_); });
    // The option words are logged as numbers, so EVEN parity shows as PARITY = 2.
    LogFormat(kLogStatement, true,
              "(%3d) CONFIG_RS485[%d] BAUDRATE = %d, PARITY = %d, RXTRHESHOLD = %d, RXTIMEOUT = %d, EOL = %d"
              "\tSuccess = %d",
              Line(), channel, baud, parity_, threshold_, timeout_, eol_, Succeeded(code));
    return Conclude(code);
}

}  // namespace calvex
