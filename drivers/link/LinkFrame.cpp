/*
 * Frames outgoing packets with start bytes, escapes, an optional checksum and an end byte, and
 * parses incoming bytes one at a time into frames for a callback.
 */
#include "link/LinkFrame.h"

namespace calvex {

namespace {

bool NeedsEscape(uint8_t b) { return b == kFrameStart || b == kFrameEnd || b == kFrameEscape; }

size_t Put(uint8_t* frame, size_t at, uint8_t b) {
    if (NeedsEscape(b)) frame[at++] = kFrameEscape;
    frame[at++] = b;
    return at;
}

}  // namespace

size_t EncodeLinkFrame(const uint8_t* packet, size_t size, bool checksumMode, uint8_t* frame) {
    // This bound keeps the frame within kMaxLinkFrameSize.
    if (size >= kTxPacketComTxBufferSize || (checksumMode && size == 0)) return 0;
    size_t at = 0;
    frame[at++] = kFrameStart;
    frame[at++] = kFrameStart;
    const size_t n = checksumMode ? size - 1 : size;
    uint8_t checksum = 0;
    for (size_t i = 0; i < n; ++i) {
        at = Put(frame, at, packet[i]);
        // Subtracting makes payload plus checksum sum to 0. For bytes 0x10 and 0x20 the checksum
        // is 0xD0, and 0x10+0x20+0xD0 = 0x100.
        checksum = static_cast<uint8_t>(checksum - packet[i]);
    }
    if (checksumMode) at = Put(frame, at, checksum);
    frame[at++] = kFrameEnd;
    return at;
}

TLinkFrameReader::TLinkFrameReader(bool checksumMode, PacketCallback callback, void* context)
    : checksumMode_(checksumMode), callback_(callback), context_(context) {}

void TLinkFrameReader::ReceiveByte(uint8_t b) {
    if (!escaped_) {
        if (b == kFrameEscape) {
            escaped_ = true;
            return;
        }
        if (b == kFrameStart) {
            // Also the second start byte, and any unescaped start inside a
            // frame: what came before is thrown away.
            idle_ = false;
            receivedCount_ = 0;
            return;
        }
        if (b == kFrameEnd) {
            if (!idle_) EndFrame();
            return;
        }
    }
    escaped_ = false;
    // Escaped bytes are stored as they are. Bytes past 256 are dropped while the frame goes on.
    if (!idle_ && receivedCount_ < static_cast<int>(kFrameReceiveBufferSize)) buffer_[receivedCount_++] = b;
}

void TLinkFrameReader::EndFrame() {
    idle_ = true;
    if (checksumMode_) {
        uint8_t sum = 0;
        for (int i = 0; i < receivedCount_; ++i) sum = static_cast<uint8_t>(sum + buffer_[i]);
        // The checksum byte is part of the sum; a frame that fails is dropped silently.
        if (sum != 0) return;
    }
    if (callback_) callback_(context_, buffer_, receivedCount_);
}

}  // namespace calvex
