// MAP ... ON ANALOG: names an analog input or output channel.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TAnalogMapCmd final : public TCmd {
public:
    // `kind` is kAnalogInput or kAnalogOutput.
    TAnalogMapCmd(TInterpreter* interpreter, std::u16string name, int32_t kind, int32_t channel);

protected:
    bool ExecuteOne(int quiet) override;

private:
    std::u16string name_;
    int32_t kind_;
    int32_t channel_;
};

}  // namespace calvex
