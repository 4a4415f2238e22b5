// Simulated board for the generic command packets, written from the
// protocol description: every command is acknowledged with 'o' and its
// sequence number; the status request 's' is answered with a status
// packet 'S' of the newer layout; a programmer packet (first byte 15 or
// less) is echoed as the programmer port's reply. Payloads exclude the frame's checksum
// byte (the simulator adds and strips it).
#pragma once

#include <atomic>
#include <cstdint>

#include "SimModel.h"

namespace calvex::test {

class GenericBoardModel : public qtxsim::SimModel {
public:
    static constexpr uint8_t kAck = 'o';
    static constexpr uint8_t kStatusRequest = 's';
    static constexpr uint8_t kStatusReply = 'S';

    std::vector<qtxsim::Bytes> OnPacket(const qtxsim::Bytes& packet) override;

    void SetStatus(uint32_t status) { status_.store(status); }
    void SetFirmware(uint16_t version) { firmware_.store(version); }
    void SetSerialNumber(uint32_t serial) { serial_.store(serial); }

private:
    qtxsim::Bytes StatusPacket() const;

    std::atomic<uint32_t> status_{0};
    std::atomic<uint16_t> firmware_{0x0102};
    std::atomic<uint32_t> serial_{4711};
};

// Sequence byte of a command payload: byte 2 for 'm', else byte 1.
inline uint8_t SequenceOf(const qtxsim::Bytes& packet) { return packet[packet[0] == 'm' ? 2 : 1]; }

}  // namespace calvex::test
