// SET_SERIALFIELD: writes a field of the transmit packet that the script's
// packet definitions describe, as an integer, one bit of it, or a text.
#pragma once

#include <string>

#include "statements/stimulus/StimulusCmd.h"

namespace calvex {

class TPacketHandler;

class TSetSerialFieldCmd final : public TStimulusCmd {
public:
    // `bit` is -1 for the whole field; bits count from 0.
    TSetSerialFieldCmd(TInterpreter* interpreter, ExpressionPtr channel, std::u16string field, int32_t bit,
                       ExpressionPtr value);

protected:
    bool ExecuteOne(int quiet) override;

private:
    bool WriteText(TPacketHandler& packets, int32_t channel, const std::u16string& text);
    bool WriteInt(TPacketHandler& packets, int32_t channel, int32_t value);
    // The field's current value with bit_ set (nonzero `value`) or cleared;
    // false when the field cannot be read or has no such bit (reported).
    bool ChangeBit(TPacketHandler& packets, int32_t channel, int32_t value, int32_t& changed);

    ExpressionPtr channel_;
    std::u16string field_;
    int32_t bit_;
    ExpressionPtr value_;
};

}  // namespace calvex
