// WAITTX and WAITRX: wait for packet events of the controller board, one per
// packet, each within the time-out.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class IScriptHardware;

class TWaitPacketCmd : public TCmd {
protected:
    TWaitPacketCmd(TInterpreter* interpreter, ExpressionPtr board, ExpressionPtr timeout, ExpressionPtr count,
                   int32_t mode, std::u16string message);

    bool ExecuteOne(int quiet) override;

    // One packet event of `board` within `timeoutMs`: a result code.
    virtual int32_t WaitOne(IScriptHardware& hardware, int32_t board, uint32_t timeoutMs) = 0;
    virtual void LogEvent(int32_t board) = 0;
    virtual void LogOutcome(int32_t board, int32_t timeout, bool ok) = 0;
    // The result code of a failed wait and its default message.
    virtual ResultCode FailureCode() const = 0;
    virtual const char* DefaultMessage() const = 0;

private:
    ExpressionPtr board_;
    ExpressionPtr timeout_;
    ExpressionPtr count_;
    int32_t mode_;
    std::u16string message_;
};

}  // namespace calvex
