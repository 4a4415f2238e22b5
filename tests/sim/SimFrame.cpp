/*
 * Builds frames as the board sends them and parses the frames it receives. FrameContent adds the
 * checksum, WrapFrame adds the start pair, escapes and end byte, and Deframer undoes both, keeping
 * its state between Feed calls so a frame may span chunks.
 */
#include "SimFrame.h"

#include <numeric>

namespace qtxsim {

namespace {
constexpr uint8_t kStart = 0x0F, kEnd = 0x04, kEscape = 0x05;
}  // namespace

Bytes FrameContent(const Bytes& payload, bool checksum) {
    Bytes content = payload;
    if (checksum) {
        const unsigned sum = std::accumulate(payload.begin(), payload.end(), 0u);
        // Brings the content's sum to 0 mod 256, e.g. sum 300 (44 mod 256) gives 212, and 300 +
        // 212 = 512; a sum already 0 mod 256 gives 256, which casts to 0.
        content.push_back(static_cast<uint8_t>(256 - sum % 256));
    }
    return content;
}

Bytes WrapFrame(const Bytes& content) {
    Bytes frame{kStart, kStart};
    for (uint8_t b : content) {
        if (b == kStart || b == kEnd || b == kEscape) frame.push_back(kEscape);
        frame.push_back(b);
    }
    frame.push_back(kEnd);
    return frame;
}

void Deframer::Feed(const uint8_t* data, size_t size, std::vector<Bytes>& out) {
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        const bool escaped = escapeNext_;
        // The escape covers just one byte, which is then stored as data even when it is 0x0F, 0x04
        // or 0x05.
        escapeNext_ = false;
        if (!escaped && b == kEscape) {
            escapeNext_ = true;
        } else if (!escaped && b == kStart) {
            state_ = State::Inside;
            // Every unescaped start byte restarts the frame, so the doubled 0x0F leaves it empty.
            current_.clear();
        } else if (!escaped && b == kEnd) {
            if (state_ == State::Outside) continue;
            state_ = State::Outside;
            if (!checksum_) {
                out.push_back(current_);
            } else if (!current_.empty() && std::accumulate(current_.begin(), current_.end(), 0u) % 256 == 0) {
                out.emplace_back(current_.begin(), current_.end() - 1);
            }
        } else if (state_ == State::Inside && current_.size() < limit_) {
            current_.push_back(b);
        }
    }
}

}  // namespace qtxsim
