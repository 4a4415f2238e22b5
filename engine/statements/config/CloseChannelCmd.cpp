#include "statements/config/CloseChannelCmd.h"

#include "interpreter/Interpreter.h"

namespace calvex {

TCloseChannelCmd::TCloseChannelCmd(TInterpreter* interpreter, ExpressionPtr channel, TChannelKind kind)
    : TConfigCmd(interpreter), channel_(std::move(channel)), kind_(kind) {}

bool TCloseChannelCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const int32_t slot = channel_->GetIntValue(kNoIndex);
    ResultCode code = 0;
    const char* name = "";
    switch (kind_) {
    case TChannelKind::kTcp:
        code = interpreter.CloseTcpChannel(slot);
        name = "TCP";
        break;
    case TChannelKind::kCom:
        code = interpreter.CloseComChannel(slot);
        name = "COM";
        break;
    case TChannelKind::kVisa:
        code = interpreter.CloseVisaChannel(slot);
        name = "VISA";
        break;
    }
    LogFormat(kLogStatement, true, "(%3d) CLOSE_%s [%d]\tSuccess = %d", Line(), name, slot, Succeeded(code));
    return Conclude(code);
}

}  // namespace calvex
