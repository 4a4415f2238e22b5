/*
 * WAITRX's share of the packet wait: it waits for received packets and logs each one. Its outcome
 * line shows the time-out but no verdict, since the `ok` flag is not used.
 */
#include "statements/variables/WaitRxCmd.h"

#include "interpreter/ScriptHardware.h"
#include "texts/EngineStrings.h"

namespace calvex {

int32_t TWaitRxCmd::WaitOne(IScriptHardware& hardware, int32_t board, uint32_t timeoutMs) {
    return hardware.WaitPacketReceived(board, timeoutMs);
}

void TWaitRxCmd::LogEvent(int32_t board) {
    LogFormat(kLogStatement, false, "(%3d) WAITRX[%d] Received Packet", Line(), board);
}

void TWaitRxCmd::LogOutcome(int32_t board, int32_t timeout, bool) {
    LogFormat(kLogStatement, false, "(%3d) WAITRX[%d] %d", Line(), board, timeout);
}

const char* TWaitRxCmd::DefaultMessage() const { return EngineStrings().Text(EngineText::kWaitRxTimedOut); }

}  // namespace calvex
