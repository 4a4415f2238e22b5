// A port channel without a device: a test feeds its ring as the receiver
// would and reads what Send wrote.
#pragma once

#include <vector>

#include "channels/PortCommunication.h"

namespace calvex::test {

class RingChannel final : public TPortCommunication {
public:
    explicit RingChannel(int32_t eolMode) { SetEolMode(eolMode); }
    ~RingChannel() override { Close(); }

    void Feed(const std::vector<uint8_t>& bytes) {
        for (uint8_t byte : bytes) PutByte(byte);
    }
    int32_t Send(const uint8_t* data, int32_t length) override {
        sent = Outgoing(data, length);
        return 0;
    }

    std::vector<uint8_t> sent;
};

// One Read: its result and the bytes it stored.
struct ReadOutcome {
    int32_t result;
    std::vector<uint8_t> bytes;
};

inline ReadOutcome ReadFrom(TPortCommunication& channel, uint32_t timeoutMs, int32_t capacity, int32_t expected) {
    std::vector<uint8_t> buffer(static_cast<size_t>(capacity));
    int32_t count = capacity;
    const int32_t result = channel.Read(timeoutMs, buffer.data(), count, expected);
    buffer.resize(static_cast<size_t>(count));
    return {result, buffer};
}

}  // namespace calvex::test
