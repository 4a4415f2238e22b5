// HIDE_MESSAGE: takes the message box of SHOW_MESSAGE down.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class THideMessageCmd final : public TCmd {
public:
    explicit THideMessageCmd(TInterpreter* interpreter) : TCmd(interpreter) {}

protected:
    bool ExecuteOne(int quiet) override;
};

}  // namespace calvex
