/*
 * Runs I2C_READ. It reads one byte from the evaluated bus, stores it in _IN_ whatever the code,
 * logs it in hex and concludes through the shared I2C ending.
 */
#include "statements/i2c/I2cReadCmd.h"

#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"

namespace calvex {

bool TI2cReadCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    // _IN_ is set regardless of the code, so this start value is what it gets if I2cRead does not
    // write the byte.
    uint8_t byte = 0;
    const ResultCode code = Sent([&] { return Hardware().I2cRead(channel, &byte); });
    Interpreter()->SetInInt(byte, kNoIndex);
    LogFormat(kLogStatement, true, "(%3d) I2C_READ[%d] = 0x%02x\tSuccess = %d", Line(), channel, byte,
              code == result::kSuccess ? 1 : 0);
    return Conclude(code, code == result::kSuccess);
}

}  // namespace calvex
