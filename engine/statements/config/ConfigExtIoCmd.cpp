/*
 * Passes the IN and OUT words fixed at construction to the board; no expression is evaluated when
 * the statement runs.
 */
#include "statements/config/ConfigExtIoCmd.h"

#include "interpreter/ScriptHardware.h"

namespace calvex {

TConfigExtIoCmd::TConfigExtIoCmd(TInterpreter* interpreter, int32_t in, int32_t out)
    : TConfigCmd(interpreter), in_(in), out_(out) {}

bool TConfigExtIoCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    // The call is made directly rather than through Sent, because this statement has no operand to
    // evaluate.
    const ResultCode code = Hardware().ConfigExtIo(in_, out_);
    LogFormat(kLogStatement, true, "(%3d) CONFIG_EXTIO IN = %d, OUT = %d\tSuccess = %d", Line(), in_, out_,
              Succeeded(code));
    return Conclude(code);
}

}  // namespace calvex
