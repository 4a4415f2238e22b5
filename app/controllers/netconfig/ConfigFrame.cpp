/*
 * Builds request frames and parses reply frames of the configuration port one byte at a time.
 */
#include "controllers/netconfig/ConfigFrame.h"

namespace {

bool NeedsEscape(uint8_t byte) {
    return byte == kConfigFrameStart || byte == kConfigFrameEnd || byte == kConfigFrameEscape;
}

}  // namespace

std::vector<uint8_t> EncodeConfigFrame(std::span<const uint8_t> payload) {
    // Example: payload {0x01, 0x04} gives 0F 0F 01 05 04 04; the reserve covers a payload whose
    // every byte is escaped.
    std::vector<uint8_t> frame{kConfigFrameStart, kConfigFrameStart};
    frame.reserve(2 * payload.size() + 3);
    for (const uint8_t byte : payload) {
        if (NeedsEscape(byte)) frame.push_back(kConfigFrameEscape);
        frame.push_back(byte);
    }
    frame.push_back(kConfigFrameEnd);
    return frame;
}

bool ConfigFrameReader::Feed(uint8_t byte) {
    if (!escaped_) {
        if (byte == kConfigFrameEscape) {
            escaped_ = true;
            return false;
        }
        if (byte == kConfigFrameStart) {
            outside_ = false;
            length_ = 0;
            return false;
        }
        if (byte == kConfigFrameEnd) {
            // An end mark outside a frame is ignored, and after a frame closes the next one needs
            // a start mark.
            if (outside_) return false;
            outside_ = true;
            return true;
        }
    }
    // An escaped byte is data even when it equals a mark; outside a frame it is dropped.
    escaped_ = false;
    if (outside_) return false;
    // A payload longer than the buffer drops the frame: reading waits for the next start mark, and
    // no frame is reported.
    if (length_ < buffer_.size()) {
        buffer_[length_++] = byte;
    } else {
        outside_ = true;
        length_ = 0;
    }
    return false;
}
