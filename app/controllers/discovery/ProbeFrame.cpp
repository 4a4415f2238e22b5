/*
 * Parses the escaped frame a local board sends into a fixed payload and reads the identification
 * fields from it.
 */
#include "controllers/discovery/ProbeFrame.h"

void TProbeFrame::Reset() {
    inFrame_ = false;
    escape_ = false;
    length_ = 0;
    count_ = 0;
    payload_.fill(0);
}

bool TProbeFrame::Feed(uint8_t byte) {
    // The count includes start, escape and end bytes, so any stream longer than kMaxBytes stops
    // the probe, whatever it carries.
    if (++count_ > kMaxBytes) return true;
    if (!escape_) {
        if (byte == kEscape) {
            escape_ = true;
            return false;
        }
        // A start mark inside a frame starts over, dropping what was read.
        if (byte == kFrameStart) {
            inFrame_ = true;
            length_ = 0;
            return false;
        }
        if (byte == kFrameEnd) {
            // An end mark closes a frame only inside one; the payload stays for the readers below.
            if (inFrame_) {
                inFrame_ = false;
                return true;
            }
            return ++count_ > kPayloadSize - 1;
        }
    }
    // A byte after an escape is kept as data even when it equals a mark.
    escape_ = false;
    if (!inFrame_) return false;
    // A frame longer than the payload stops the reading at once.
    if (length_ >= kPayloadSize) {
        inFrame_ = false;
        return true;
    }
    payload_[length_++] = byte;
    return false;
}

int32_t TProbeFrame::SerialNumber() const {
    // Bytes 4 to 7, least significant first; e.g. 0x39 0x30 0x00 0x00 gives 12345.
    const uint32_t value = static_cast<uint32_t>(payload_[4]) | static_cast<uint32_t>(payload_[5]) << 8 |
                           static_cast<uint32_t>(payload_[6]) << 16 | static_cast<uint32_t>(payload_[7]) << 24;
    return static_cast<int32_t>(value);
}

std::string TProbeFrame::Location() const {
    std::string text;
    for (size_t i = 0; i < kLocationSize && payload_[kLocationOffset + i] != 0; ++i)
        text.push_back(static_cast<char>(payload_[kLocationOffset + i]));
    return text;
}
