// The frame of the controller's configuration port: 0x0F 0x0F, the payload
// with every 0x0F, 0x04 and 0x05 preceded by 0x05, then 0x04; no checksum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr uint8_t kConfigFrameStart = 0x0F;
inline constexpr uint8_t kConfigFrameEnd = 0x04;
inline constexpr uint8_t kConfigFrameEscape = 0x05;
// Longest payload a reply frame may carry; a longer one is dropped.
inline constexpr size_t kConfigFrameCapacity = 300;

std::vector<uint8_t> EncodeConfigFrame(std::span<const uint8_t> payload);

// Reads a reply frame one byte at a time. Bytes before a frame start and an
// end mark outside a frame are ignored; a second start mark starts again.
class ConfigFrameReader {
public:
    // True when `byte` completed a frame; its payload is then Payload()
    // until the next byte is fed.
    bool Feed(uint8_t byte);
    std::span<const uint8_t> Payload() const { return {buffer_.data(), length_}; }

private:
    bool outside_ = true;
    bool escaped_ = false;
    size_t length_ = 0;
    std::array<uint8_t, kConfigFrameCapacity> buffer_{};
};
