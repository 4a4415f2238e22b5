// QtxCommandPacket: letter, sequence byte, payload, checksum; the bytes of a
// packet sum to 0 modulo 256. 'm' packets carry a sub-command in byte 1 and
// the sequence number in byte 2.
#pragma once

#include <cstddef>
#include <cstdint>

namespace calvex {

inline constexpr size_t kMinCommandPacket = 3;
inline constexpr uint8_t kMultiLetter = 'm';
// A received packet whose first byte is at most this is for the programmer
// channel, not a command reply.
inline constexpr uint8_t kLastProgrammerLetter = 15;

size_t SequenceOffset(const uint8_t* packet);
// Little-endian values of reply packets.
inline uint16_t ReadWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLong(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// 0 minus the sum of all bytes but the last.
uint8_t PacketChecksum(const uint8_t* packet, size_t length);
// True when all bytes sum to 0 (an empty packet too).
bool ChecksumOk(const uint8_t* packet, size_t length);

}  // namespace calvex
