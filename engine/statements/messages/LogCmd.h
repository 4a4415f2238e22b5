// LOG: writes a message to the test log, at the record level when RECORD is
// on.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TLogCmd final : public TCmd {
public:
    // `level` is kLogTrace, or kLogRecord for RECORD = ON.
    TLogCmd(TInterpreter* interpreter, ExpressionPtr message, int level, int32_t indent);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr message_;
    int level_;
    int32_t indent_;
};

}  // namespace calvex
