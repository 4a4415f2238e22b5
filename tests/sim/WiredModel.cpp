#include "WiredModel.h"

namespace qtxsim {

std::vector<Bytes> WiredModel::OnPacket(const Bytes& packet) {
    for (const Wire& wire : wires_) {
        if (packet.empty() || packet[0] != wire.letter || packet.size() < wire.at + wire.size) continue;
        uint32_t value = 0;
        for (size_t i = wire.size; i-- > 0;) value = value << 8 | packet[wire.at + i];
        follow_(wire.input, value);
    }
    return model_->OnPacket(packet);
}

}  // namespace qtxsim
