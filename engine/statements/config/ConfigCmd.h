// Base of the CONFIG_* statements and their CLOSE forms: each does one thing
// (a board call, a channel, a limit), logs its line and ends the same way.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TTesterHardware;

class TConfigCmd : public TCmd {
protected:
    using TCmd::TCmd;

    TTesterHardware& Hardware() const;
    // After the statement line: stores the configuration category; a failure
    // stops the script (these statements have no ELSE clause).
    bool Conclude(ResultCode code);
    // The success flag of the statement line.
    static int Succeeded(ResultCode code) { return code == result::kSuccess ? 1 : 0; }
};

}  // namespace calvex
