#include "link/PacketCom.h"

namespace calvex {

TPacketCom::TPacketCom(bool checksumMode, PacketCallback onPacket, void* context)
    : TCom([this](uint8_t b) { frameReader_.ReceiveByte(b); }), frameReader_(checksumMode, onPacket, context) {}

// The reader must stop before the frame reader it feeds is gone.
TPacketCom::~TPacketCom() { StopReader(); }

bool TPacketCom::WritePacket(const uint8_t* bytes, size_t size, const WakeSignal* cancel) {
    uint8_t frame[kMaxLinkFrameSize];
    const size_t length = EncodeLinkFrame(bytes, size, frameReader_.ChecksumMode(), frame);
    return length != 0 && Write(frame, length, cancel);
}

}  // namespace calvex
