/*
 * Sets up a CAN channel of the board. It evaluates the channel, baud rate and extended-ID flag,
 * passes them to the tester hardware through Sent, logs the line and ends through Conclude.
 */
#include "statements/config/ConfigCanCmd.h"

#include "interpreter/ScriptHardware.h"

namespace calvex {

TConfigCanCmd::TConfigCanCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr baud,
                             ExpressionPtr extended)
    : TConfigCmd(interpreter), channel_(std::move(channel)), baud_(std::move(baud)), extended_(std::move(extended)) {}

bool TConfigCanCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    const int32_t baud = baud_->GetIntValue(kNoIndex);
    // Any non-zero value selects extended IDs; for example, 2 is passed as true and logged as
    // EXTID = 1.
    const bool extended = extended_->GetIntValue(kNoIndex) != 0;
    const ResultCode code = Sent([&] { return Hardware().ConfigCan(channel, baud, extended); });
    LogFormat(kLogStatement, true, "(%3d) CONFIG_CAN[%d] BAUDRATE = %d, EXTID = %d\tSuccess = %d", Line(), channel,
              baud, extended ? 1 : 0, Succeeded(code));
    return Conclude(code);
}

}  // namespace calvex
