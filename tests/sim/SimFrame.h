// The simulated board's own view of the link frame, kept apart from the
// product's codec so that each checks the other:
//   0x0F 0x0F, data with 0x05 before 0x0F/0x04/0x05, [checksum], 0x04
// In checksum mode the data ends with a byte that brings its sum to 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qtxsim {

using Bytes = std::vector<uint8_t>;

// What a controller board keeps of one frame.
inline constexpr size_t kBoardFrameLimit = 256;

// The data of a frame: the payload, plus its checksum in checksum mode.
Bytes FrameContent(const Bytes& payload, bool checksum);
// Wraps already complete frame content (escapes, start, end).
Bytes WrapFrame(const Bytes& content);
inline Bytes MakeFrame(const Bytes& payload, bool checksum) { return WrapFrame(FrameContent(payload, checksum)); }

// Collects frames from a byte stream given in chunks of any size.
class Deframer {
public:
    // Frames longer than `limit` bytes are cut there (and so fail their checksum).
    explicit Deframer(bool checksum, size_t limit = kBoardFrameLimit) : checksum_(checksum), limit_(limit) {}
    // Appends the payloads completed by `data`: in checksum mode those whose
    // sum is 0, without their checksum byte.
    void Feed(const uint8_t* data, size_t size, std::vector<Bytes>& out);

private:
    enum class State { Outside, Inside };
    bool checksum_;
    size_t limit_;
    State state_ = State::Outside;
    bool escapeNext_ = false;
    Bytes current_;
};

}  // namespace qtxsim
