// CONFIG_EXTIO: sets up the board's extension inputs and outputs.
#pragma once

#include "statements/config/ConfigCmd.h"

namespace calvex {

class TConfigExtIoCmd final : public TConfigCmd {
public:
    TConfigExtIoCmd(TInterpreter* interpreter, int32_t in, int32_t out);

protected:
    bool ExecuteOne(int quiet) override;

private:
    int32_t in_, out_;
};

}  // namespace calvex
