// MAP ... ON DIGITAL: names an input bit range or an output group's bits.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TDigitalMapCmd final : public TCmd {
public:
    // `kind` is kDigitalInput or kDigitalOutput; inputs have group 0.
    TDigitalMapCmd(TInterpreter* interpreter, std::u16string name, int32_t kind, int32_t group, int32_t firstBit,
                   int32_t lastBit);

protected:
    bool ExecuteOne(int quiet) override;

private:
    std::u16string name_;
    int32_t kind_;
    int32_t group_;
    int32_t firstBit_;
    int32_t lastBit_;
};

}  // namespace calvex
