// Splits a fuzz input into reply packets: each a length byte and that many
// bytes (the last one cut at the input's end); with `checksum` each packet
// gets a valid check byte, so the decoders behind the checksum test are
// reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/BoardClock.h"
#include "base/CommandPacket.h"

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// Stops the drivers' clock: every report the replies brought stays recent
// whatever packet it answers, so the sample at hand shows what they
// decoded, and no reading waits.
inline void StopDriversClock() {
    calvex::BoardClock() = [] { return uint32_t{0}; };
}

inline std::vector<Bytes> Packets(const uint8_t* data, size_t size, bool checksum) {
    std::vector<Bytes> packets;
    size_t at = 0;
    while (at < size) {
        const size_t length = data[at++];
        const size_t take = length < size - at ? length : size - at;
        Bytes packet(data + at, data + at + take);
        at += take;
        if (checksum) {
            packet.push_back(0);
            packet.back() = calvex::PacketChecksum(packet.data(), packet.size());
        }
        packets.push_back(std::move(packet));
    }
    return packets;
}

}  // namespace fuzz
