// CONFIG_COUNTER: selects what a counter input measures.
#pragma once

#include "statements/config/ConfigCmd.h"

namespace calvex {

// These values reach ConfigCounter unchanged; kCounterFrequency selects the log line that has no
// edge.
enum TCounterMode : int32_t { kCounterCount = 0, kCounterFrequency = 1, kCounterPulseWidth = 2 };
// The edge still reaches the hardware in frequency mode, even though that log line omits it.
enum TCounterEdge : int32_t { kEdgeNegative = 0, kEdgePositive = 1 };

class TConfigCounterCmd final : public TConfigCmd {
public:
    TConfigCounterCmd(TInterpreter* interpreter, ExpressionPtr channel, int32_t mode, int32_t edge);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr channel_;
    int32_t mode_, edge_;
};

}  // namespace calvex
