#include "BootFrame.h"

#include "ErrorText.h"

namespace bootloader {

namespace {

bool NeedsEscape(uint8_t b) { return b == kStx || b == kEtx || b == kDle; }

// Result of taking one byte: the byte, or the error code that ends the read.
int Take(ByteSource& source, uint8_t& b) {
    switch (source.ReadByte(b)) {
    case ByteRead::Byte: return 0;
    case ByteRead::TimedOut: return kErrReadTimeout;
    case ByteRead::Failed: break;
    }
    return kErrGenReadWrite;
}

}  // namespace

BootFrameBuilder::BootFrameBuilder(size_t contentSize) {
    frame_.reserve(2 * contentSize + 5);
    frame_.push_back(kStx);
    frame_.push_back(kStx);
}

void BootFrameBuilder::Put(uint8_t b) {
    if (NeedsEscape(b)) frame_.push_back(kDle);
    frame_.push_back(b);
}

void BootFrameBuilder::Add(uint8_t b) {
    Put(b);
    sum_ = static_cast<uint8_t>(sum_ + b);
}

void BootFrameBuilder::Add(const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) Add(bytes[i]);
}

std::vector<uint8_t> BootFrameBuilder::Finish() {
    Put(static_cast<uint8_t>(0 - sum_));
    frame_.push_back(kEtx);
    return std::move(frame_);
}

int ReadBootFrame(ByteSource& source, int address, uint8_t* buffer, int size) {
    // Start bytes seen in a row while hunting; an unescaped start inside a
    // frame, or a frame for another address, counts as the first of the next.
    int starts = 0;
    for (;;) {
        uint8_t b = 0;
        while (starts < 2) {
            if (const int error = Take(source, b)) return error;
            starts = b == kStx ? starts + 1 : 0;
        }
        uint8_t sum = 0;
        int count = 0;
        bool expectAddress = address != kNoAddress;
        for (;;) {
            if (const int error = Take(source, b)) return error;
            if (b == kEtx) return sum != 0 ? kErrBadChecksum : count;
            if (b == kStx) break;
            if (b == kDle)
                if (const int error = Take(source, b)) return error;
            if (expectAddress) {
                if (b != static_cast<uint8_t>(address)) break;
                expectAddress = false;
            } else {
                if (count >= size) return kErrReadLimit;
                buffer[count++] = b;
            }
            sum = static_cast<uint8_t>(sum + b);
        }
        starts = 1;
    }
}

}  // namespace bootloader
