// Base of the stimulus statements: each drives one output of the board (or
// a field of its serial packet) and ends the same way.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class IScriptHardware;

class TStimulusCmd : public TCmd {
protected:
    using TCmd::TCmd;

    IScriptHardware& Hardware() const;
    // After the statement line: stores the category; a failed board call
    // stops the script, since these statements have no ELSE clause.
    bool Conclude(ResultCode code, int32_t category);
};

}  // namespace calvex
