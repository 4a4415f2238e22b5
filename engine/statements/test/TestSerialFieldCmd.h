// TEST_SERIALFIELD: judges a field of the serial packets (the received
// packet unless "TX." names the transmit packet), or one bit of it.
#pragma once

#include "statements/test/JudgedTestCmd.h"

namespace calvex {

class TPacketHandler;

class TTestSerialFieldCmd final : public TJudgedTestCmd {
public:
    // `packet`: 1 the transmit packet, 2 or -1 the received one; `bit` -1
    // for the whole field, else counted from 0.
    TTestSerialFieldCmd(TInterpreter* interpreter, ExpressionPtr channel, std::u16string field, int32_t packet,
                        int32_t bit, ExpressionPtr expectation, int32_t mode, const std::string& message,
                        ExpressionPtr kvp, ExpressionPtr unit);

    static constexpr int32_t kTransmitPacket = 1;

protected:
    bool ExecuteOne(int quiet) override;

private:
    std::string VerdictLine(int32_t channel, int32_t value, int verdict) const;

    ExpressionPtr channel_;
    std::u16string field_;
    int32_t packet_;
    int32_t bit_;
};

}  // namespace calvex
