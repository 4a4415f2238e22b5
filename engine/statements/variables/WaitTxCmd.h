// WAITTX: waits for packets the controller board has sent.
#pragma once

#include "statements/variables/WaitPacketCmd.h"

namespace calvex {

// Only the waiting call and the wording set it apart. The loop, the counting and the failure
// handling come from TWaitPacketCmd.
class TWaitTxCmd final : public TWaitPacketCmd {
public:
    TWaitTxCmd(TInterpreter* interpreter, ExpressionPtr board, ExpressionPtr timeout, ExpressionPtr count,
               int32_t mode, std::u16string message)
        : TWaitPacketCmd(interpreter, std::move(board), std::move(timeout), std::move(count), mode,
                         std::move(message)) {}

protected:
    int32_t WaitOne(IScriptHardware& hardware, int32_t board, uint32_t timeoutMs) override;
    void LogEvent(int32_t board) override;
    void LogOutcome(int32_t board, int32_t timeout, bool ok) override;
    // Stored in `result_` after a failed wait, replacing whatever the board returned.
    ResultCode FailureCode() const override { return 4; }
    const char* DefaultMessage() const override;
};

}  // namespace calvex
