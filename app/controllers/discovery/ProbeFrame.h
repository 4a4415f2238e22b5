// The identification frame a local controller board sends on its link by
// itself, read byte by byte while a scan listens on a port or an FTDI
// device. Nothing is ever sent to the board.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class TProbeFrame {
public:
    static constexpr size_t kPayloadSize = 44;
    // A stream that brings no complete frame is given up after this many
    // bytes (end bytes outside a frame count double).
    static constexpr uint32_t kMaxBytes = 129;

    // Clears the whole payload and the parser, so that a failed probe can
    // never show another frame's bytes.
    void Reset();
    // Advances the parser by one byte; true means stop reading.
    bool Feed(uint8_t byte);

    // After a stop: whether the frame is an identification frame.
    bool IsIdentification() const { return payload_[0] == kIdentification; }
    uint8_t TypeCode() const { return payload_[2]; }
    int32_t SerialNumber() const;
    // The location text, at most 31 characters, up to its first NUL.
    std::string Location() const;

private:
    static constexpr uint8_t kIdentification = 0xFE;
    static constexpr uint8_t kFrameStart = 0x0F;
    static constexpr uint8_t kFrameEnd = 0x04;
    static constexpr uint8_t kEscape = 0x05;
    static constexpr size_t kLocationOffset = 8;
    static constexpr size_t kLocationSize = 31;

    bool inFrame_ = false;
    bool escape_ = false;
    uint32_t length_ = 0;
    uint32_t count_ = 0;
    std::array<uint8_t, kPayloadSize> payload_{};
};
