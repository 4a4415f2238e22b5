/*
 * WAITTX's share of the packet wait: each wait asks the board for a sent packet, and each success
 * gets its own line. The outcome line carries the time-out in milliseconds and Success = 1 or 0.
 */
#include "statements/variables/WaitTxCmd.h"

#include "interpreter/ScriptHardware.h"
#include "texts/EngineStrings.h"

namespace calvex {

int32_t TWaitTxCmd::WaitOne(IScriptHardware& hardware, int32_t board, uint32_t timeoutMs) {
    return hardware.WaitPacketSent(board, timeoutMs);
}

void TWaitTxCmd::LogEvent(int32_t board) {
    LogFormat(kLogStatement, false, "(%3d) WAITTX[%d] Sent Packet", Line(), board);
}

void TWaitTxCmd::LogOutcome(int32_t board, int32_t timeout, bool ok) {
    LogFormat(kLogStatement, false, "(%3d) WAITTX[%d] %d ms\tSuccess = %d", Line(), board, timeout, ok ? 1 : 0);
}

const char* TWaitTxCmd::DefaultMessage() const { return EngineStrings().Text(EngineText::kWaitTxTimedOut); }

}  // namespace calvex
