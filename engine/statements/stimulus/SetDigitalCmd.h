// SET_DIGITAL: writes a value to bits first..last (counted from 1) of a
// digital output group; the value is cut to the width of the range.
#pragma once

#include "statements/stimulus/StimulusCmd.h"

namespace calvex {

class TSetDigitalCmd final : public TStimulusCmd {
public:
    // `lastBit` is null for the single-bit form: the first bit is the last.
    TSetDigitalCmd(TInterpreter* interpreter, ExpressionPtr group, ExpressionPtr firstBit, ExpressionPtr lastBit,
                   ExpressionPtr value);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr group_;
    ExpressionPtr firstBit_;
    ExpressionPtr lastBit_;
    ExpressionPtr value_;
};

}  // namespace calvex
