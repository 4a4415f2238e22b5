/*
 * Passes a counter input's mode and edge to the board, and then logs a line whose wording depends
 * on the mode.
 */
#include "statements/config/ConfigCounterCmd.h"

#include "interpreter/ScriptHardware.h"

namespace calvex {

TConfigCounterCmd::TConfigCounterCmd(TInterpreter* interpreter, ExpressionPtr channel, int32_t mode, int32_t edge)
    : TConfigCmd(interpreter), channel_(std::move(channel)), mode_(mode), edge_(edge) {}

bool TConfigCounterCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    const ResultCode code = Sent([&] { return Hardware().ConfigCounter(channel, mode_, edge_); });
    // Any edge value other than kEdgePositive is logged as NEG.
    const char* edge = edge_ == kEdgePositive ? "POS" : "NEG";
    // A frequency has no edge to count on.
    if (mode_ == kCounterFrequency)
        LogFormat(kLogStatement, true, "(%3d) CONFIG_COUNTER[%d] MODE = FREQUENCY\tSuccess = %d", Line(), channel,
                  Succeeded(code));
    else
        LogFormat(kLogStatement, true, "(%3d) CONFIG_COUNTER[%d] MODE = %s, EDGE = %s\tSuccess = %d", Line(), channel,
                  mode_ == kCounterCount ? "COUNTER" : "PULSEWIDTH", edge, Succeeded(code));
    return Conclude(code);
}

}  // namespace calvex
