// TPacketCom: a board link that carries whole packets in link frames.
// Complete packets reach the packet callback on the link's reader thread;
// the callback must copy what it keeps.
#pragma once

#include "link/Com.h"
#include "link/LinkFrame.h"

namespace calvex {

class TPacketCom : public TCom {
public:
    using PacketCallback = TLinkFrameReader::PacketCallback;

    // In checksum mode the frame carries a checksum byte in place of the
    // packet's last byte, and frames whose sum is not 0 are dropped.
    TPacketCom(bool checksumMode, PacketCallback onPacket, void* context);
    ~TPacketCom();

    // Frames and sends one packet shorter than 256 bytes (in checksum mode
    // at least one byte); true when the whole frame went out. `cancel` as
    // for Write.
    bool WritePacket(const uint8_t* bytes, size_t size, const WakeSignal* cancel = nullptr);

private:
    // Fed by the reader thread.
    TLinkFrameReader frameReader_;
};

}  // namespace calvex
