// VEL_CMD: an internal command by name. "SetSerial" checks that its
// expanded argument starts with a decimal number; other names are refused.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TInternalCmd final : public TCmd {
public:
    TInternalCmd(TInterpreter* interpreter, ExpressionPtr command, ExpressionPtr argument);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr command_, argument_;
};

// True when `text`, after leading blanks, starts with an optionally signed
// decimal number (as "%d" reads it: "12a" does, "abc" does not).
bool StartsWithDecimal(std::string_view text);

}  // namespace calvex
