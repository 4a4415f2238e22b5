// The frame on the bootloader's wire, both directions:
//   0x0F 0x0F | [address] payload checksum | 0x04
// with 0x05 before every 0x0F, 0x04 or 0x05 between the start and the end.
// The checksum brings address, payload and checksum to 0 modulo 256.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bootloader {

inline constexpr uint8_t kStx = 0x0F;
inline constexpr uint8_t kEtx = 0x04;
inline constexpr uint8_t kDle = 0x05;
// Sessions whose frames carry no address byte.
inline constexpr int kNoAddress = -1;

// Builds one whole frame in memory, so that it goes out in one write.
class BootFrameBuilder {
public:
    explicit BootFrameBuilder(size_t contentSize);
    // One byte of the summed content, escaped as needed.
    void Add(uint8_t b);
    void Add(const uint8_t* bytes, size_t size);
    // Appends the checksum and the end; the builder is spent afterwards.
    std::vector<uint8_t> Finish();

private:
    void Put(uint8_t b);

    std::vector<uint8_t> frame_;
    uint8_t sum_ = 0;
};

enum class ByteRead { Byte, TimedOut, Failed };

// Where the frame reader takes its bytes from, one at a time.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual ByteRead ReadByte(uint8_t& b) = 0;
};

// Reads one reply frame into `buffer` (`size` bytes). `address`: the byte
// every frame must carry first (kNoAddress: none); a frame with another
// address is dropped. Returns the count of payload bytes including the
// reply's checksum byte, or kErrGenReadWrite, kErrReadTimeout,
// kErrReadLimit, kErrBadChecksum.
int ReadBootFrame(ByteSource& source, int address, uint8_t* buffer, int size);

}  // namespace bootloader
