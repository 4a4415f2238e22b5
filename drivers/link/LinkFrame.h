// QtxLinkFrame: the frame on every board link.
//   0x0F 0x0F | payload, 0x05 before any 0x0F/0x04/0x05 | [checksum] | 0x04
// The checksum byte makes payload plus checksum sum to 0 modulo 256.
#pragma once

#include <cstddef>
#include <cstdint>

namespace calvex {

inline constexpr uint8_t kFrameStart = 0x0F;
inline constexpr uint8_t kFrameEnd = 0x04;
inline constexpr uint8_t kFrameEscape = 0x05;

// A packet handed to the writer must be shorter than this
// (TXPACKETCOM_TX_BUFFER_SIZE); the reader keeps at most this many bytes.
inline constexpr size_t kTxPacketComTxBufferSize = 256;
inline constexpr size_t kFrameReceiveBufferSize = 256;
// Start, 255 escaped bytes, end.
inline constexpr size_t kMaxLinkFrameSize = 2 + 2 * (kTxPacketComTxBufferSize - 1) + 1;

// Frames `packet` into `frame` (kMaxLinkFrameSize bytes) and returns the
// frame's length. In checksum mode the packet's last byte is a placeholder
// that the computed checksum replaces. Returns 0 for a packet outside the
// contract: 256 bytes or more, or empty in checksum mode.
size_t EncodeLinkFrame(const uint8_t* packet, size_t size, bool checksumMode, uint8_t* frame);

// Incremental frame reader fed one received byte at a time. A complete
// frame goes to the callback, whose buffer is reused by the next frame.
class TLinkFrameReader {
public:
    using PacketCallback = void (*)(void* context, const uint8_t* bytes, int count);

    TLinkFrameReader(bool checksumMode, PacketCallback callback, void* context);

    bool ChecksumMode() const { return checksumMode_; }
    void ReceiveByte(uint8_t b);
    void Receive(const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) ReceiveByte(bytes[i]);
    }

private:
    void EndFrame();

    bool idle_ = true;
    bool escaped_ = false;
    bool checksumMode_;
    int receivedCount_ = 0;
    uint8_t buffer_[kFrameReceiveBufferSize];
    PacketCallback callback_;
    void* context_;
};

}  // namespace calvex
