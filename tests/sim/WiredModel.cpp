/*
 * Decodes each wired output's value from a packet and hands it to the follow function, then lets
 * the inner model answer.
 */
#include "WiredModel.h"

namespace qtxsim {

bool Wire::Carries(const Bytes& packet) const {
    if (packet.empty() || packet[0] != letter || packet.size() < at + size) return false;
    return selectAt == 0 || (packet.size() > selectAt && packet[selectAt] == selected);
}

std::vector<Bytes> WiredModel::OnPacket(const Bytes& packet) {
    for (const Wire& wire : wires_) {
        if (!wire.Carries(packet)) continue;
        uint32_t value = 0;
        // Reads from the last byte down, so bytes 0x34 0x12 give 0x1234.
        for (size_t i = wire.size; i-- > 0;) value = value << 8 | packet[wire.at + i];
        follow_(wire.input, value);
    }
    return model_->OnPacket(packet);
}

}  // namespace qtxsim
