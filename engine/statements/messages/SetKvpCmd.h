// SET_KVP: hands a key-value result (key, value, unit and a tag) to the
// host, which stores it with the board's results.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TSetKvpCmd final : public TCmd {
public:
    // `unit` may be null.
    TSetKvpCmd(TInterpreter* interpreter, ExpressionPtr key, ExpressionPtr value, ExpressionPtr unit, int32_t tag);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr key_, value_, unit_;
    int32_t tag_;
};

}  // namespace calvex
