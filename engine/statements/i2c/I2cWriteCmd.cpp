#include "statements/i2c/I2cWriteCmd.h"

#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"
#include "texts/EngineStrings.h"

namespace calvex {

TI2cWriteCmd::TI2cWriteCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr value, int32_t mode)
    : TI2cCmd(interpreter, std::move(channel)), value_(std::move(value)), mode_(mode) {}

bool TI2cWriteCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    const int32_t value = value_->GetIntValue(kNoIndex);
    Interpreter()->SetOutInt(value, kNoIndex);
    // The bit the device drives after the byte: 1 when it did not
    // acknowledge.
    bool notAcknowledged = false;
    const ResultCode code = Sent([&] { return Hardware().I2cWrite(channel, value, &notAcknowledged); });
    const int ackBit = notAcknowledged ? 1 : 0;
    const bool passed = code == result::kSuccess && ackBit == 0;
    Interpreter()->SetInInt(ackBit, kNoIndex);
    // The value as written: one outside a byte was refused, not cut.
    LogFormat(kLogStatement, true, "(%3d) I2C_WRITE[%d] = 0x%02x\tACK = %d, Success = %d", Line(), channel, value,
              ackBit, passed ? 1 : 0);
    if (!Conclude(code, passed)) return false;
    if (passed) return true;
    LogLine(EngineStrings().Format16(EngineText::kNackReceived, value), kLogFailure, true);
    return ReportFailure(mode_, result::kMessageLogged);
}

}  // namespace calvex
