// A numbered board's driver that has framed input polls, as its scheduler
// does: a report is taken only as the answer to a packet awaiting one, so
// a test that feeds replies by hand first frames the polls they answer.
#pragma once

#include <cstdint>

namespace calvex::test {

template <class Driver>
class PolledDriver : public Driver {
public:
    using Driver::Driver;

    // Polls numbered from the driver's next sequence number on.
    void FramePolls(int count) {
        const uint8_t poll[] = {'i', 0, 0};
        for (int i = 0; i < count; ++i) this->FramePacket(poll, sizeof poll);
    }
    // The sequence number of the packet framed next.
    uint8_t NextNumber() const { return static_cast<uint8_t>(this->FramedCount()); }
};

}  // namespace calvex::test
