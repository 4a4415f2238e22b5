// PROGRAM: programs the device on a programmer slot from a hex file; a
// failure ends the whole run, since the board cannot be tested further.
#pragma once

#include "statements/stimulus/StimulusCmd.h"

namespace calvex {

class TProgramCmd final : public TStimulusCmd {
public:
    // `file` is null when the script names none; `production` takes the
    // host's file of the slot.
    TProgramCmd(TInterpreter* interpreter, int32_t slot, ExpressionPtr file, bool production);

protected:
    bool ExecuteOne(int quiet) override;

private:
    int32_t slot_;
    ExpressionPtr file_;
    bool production_;
};

}  // namespace calvex
