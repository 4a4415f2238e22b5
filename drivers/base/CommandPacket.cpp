/*
 * Computes and checks the modulo-256 checksum of command packets, and finds the sequence byte,
 * which 'm' packets carry one byte later.
 */
#include "base/CommandPacket.h"

namespace calvex {

size_t SequenceOffset(const uint8_t* packet) { return packet[0] == kMultiLetter ? 2 : 1; }

uint8_t PacketChecksum(const uint8_t* packet, size_t length) {
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < length; ++i) sum = static_cast<uint8_t>(sum + packet[i]);
    // Example: bytes 3 and 4 sum to 7, giving 249.
    return static_cast<uint8_t>(0u - sum);
}

bool ChecksumOk(const uint8_t* packet, size_t length) {
    uint8_t sum = 0;
    for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + packet[i]);
    return sum == 0;
}

}  // namespace calvex
