// CONFIG_DIGITAL_GROUP: sets the output voltage of a digital group.
#pragma once

#include "statements/config/ConfigCmd.h"

namespace calvex {

class TConfigDigitalCmd final : public TConfigCmd {
public:
    TConfigDigitalCmd(TInterpreter* interpreter, ExpressionPtr group, ExpressionPtr millivolts);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr group_, millivolts_;
};

}  // namespace calvex
