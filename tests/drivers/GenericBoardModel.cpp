/*
 * Replies to each packet the generic board model receives: programmer packets come back unchanged,
 * a status request gets a 26-byte status packet from the atomic fields, and other commands get an
 * acknowledgement with their sequence byte.
 */
#include "GenericBoardModel.h"

namespace calvex::test {

namespace {

// Writes v little-endian, so 4711 (0x1267) becomes 0x67, 0x12, 0, 0 at p[at..at+3].
void PutLong(qtxsim::Bytes& p, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<qtxsim::Bytes> GenericBoardModel::OnPacket(const qtxsim::Bytes& packet) {
    if (packet.empty()) return {};
    // Programmer packets: the programmer port answers with the request.
    if (packet[0] <= 15) return {packet};
    if (packet.size() < 2) return {};
    if (packet[0] == kStatusRequest) return {StatusPacket()};
    // A 2-byte 'm' packet has no byte 2 for SequenceOf to read, so it gets no reply.
    if (packet.size() < 3 && packet[0] == 'm') return {};
    return {{kAck, SequenceOf(packet)}};
}

qtxsim::Bytes GenericBoardModel::StatusPacket() const {
    qtxsim::Bytes p(26, 0);
    p[0] = kStatusReply;
    p[3] = 1;                                 // hardware version
    PutLong(p, 4, serial_.load());
    const uint16_t firmware = firmware_.load();
    p[10] = static_cast<uint8_t>(firmware);
    p[11] = static_cast<uint8_t>(firmware >> 8);
    PutLong(p, 12, status_.load());
    return p;
}

}  // namespace calvex::test
