/*
 * Closes one script channel of the TCP, COM or VISA kind, where the kind is fixed by the subclass
 * that built the statement. It evaluates the channel number, skips the close when an operand
 * failed, logs the line under the kind's name and ends through Conclude.
 */
#include "statements/config/CloseChannelCmd.h"

#include "interpreter/Interpreter.h"

namespace calvex {

TCloseChannelCmd::TCloseChannelCmd(TInterpreter* interpreter, ExpressionPtr channel, TChannelKind kind)
    : TConfigCmd(interpreter), channel_(std::move(channel)), kind_(kind) {}

bool TCloseChannelCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const int32_t slot = channel_->GetIntValue(kNoIndex);
    ResultCode code = result::kMessageLogged;
    const char* name = "";
    // After an operand failure no close is tried, so `code` stays kMessageLogged and the line
    // shows Success = 0.
    const bool close = !OperandFailed();
    switch (kind_) {
    case TChannelKind::kTcp:
        if (close) code = interpreter.CloseTcpChannel(slot);
        // The name is set whether or not the close ran; for example, kind kCom with slot 3 logs
        // "CLOSE_COM [3]".
        name = "TCP";
        break;
    case TChannelKind::kCom:
        if (close) code = interpreter.CloseComChannel(slot);
        name = "COM";
        break;
    case TChannelKind::kVisa:
        if (close) code = interpreter.CloseVisaChannel(slot);
        name = "VISA";
        break;
    }
    LogFormat(kLogStatement, true, "(%3d) CLOSE_%s [%d]\tSuccess = %d", Line(), name, slot, Succeeded(code));
    return Conclude(code);
}

}  // namespace calvex
