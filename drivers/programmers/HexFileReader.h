// THexFileReader: loads a plain Intel HEX file, read by IntelHexReader,
// into a flat 512 KiB image with a "used" mark per byte, for the LPC2000
// programmer. A file the reader refuses, or a record past the device's end,
// fails the read at its line and leaves the image empty; the caller names
// the file, the line and the fault in one message. Its base TFileReader
// holds the driver whose log receives the reader's messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "IntelHexReader.h"

namespace calvex {

class TQtxDriver;

class TFileReader {
public:
    // `owner` may be null: nothing is logged then.
    TFileReader(TQtxDriver* owner, int32_t word) : owner_(owner), word_(word) {}
    virtual ~TFileReader() = default;

protected:
    void Log(std::u16string_view text) const;

private:
    TQtxDriver* owner_;
    int32_t word_;
};

class THexFileReader : public TFileReader {
public:
    static constexpr uint32_t kImageSize = 0x80000;
    // kNotOpened is logged; the others leave their line in Line().
    enum : int32_t { kNotOpened = -1, kBadLine = -2, kNoEndRecord = -3, kOutsideDevice = -4 };

    // `deviceEnd`: the first address past what the device holds, at most
    // kImageSize.
    THexFileReader(TQtxDriver* owner, int32_t word, uint32_t deviceEnd = kImageSize);

    // Number of data bytes read (at least 1), or one of the codes above.
    int32_t Read(const std::string& fileName);
    // The line of the last read's refusal, else 0.
    int32_t Line() const { return line_; }
    // True when a byte of [first, last] was written.
    bool HasData(int64_t first, int64_t last) const;
    // `count` bytes from `start`, 0xFF for bytes never written.
    void GetData(int64_t start, int32_t count, uint8_t* out) const;

private:
    void Clear();
    // False for a record that reaches past the device.
    bool Place(const HexDataRecord& record);
    int32_t Refuse(int32_t code, int32_t line);

    uint32_t deviceEnd_;
    int32_t line_ = 0;
    std::vector<uint8_t> data_;
    std::vector<uint8_t> used_;
    // The span of indexes written since the last clear (none while
    // lowest_ > highest_): a reread refills only that much of the image.
    uint32_t lowest_ = kImageSize;
    uint32_t highest_ = 0;
};

}  // namespace calvex
