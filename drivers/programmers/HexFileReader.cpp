/*
 * Fills a flat byte image from the records that IntelHexReader parses, and answers which addresses
 * were written. Read clears the previous contents, parses the whole file from memory and then
 * places each data record. The first record that reaches past the device's end clears the image
 * again and keeps that record's line. The lowest_/highest_ span lets Clear and HasData touch only
 * the part of the image that was written.
 */
#include "programmers/HexFileReader.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/QtxDriver.h"
#include "programmers/ProgrammerStrings.h"

namespace calvex {

void TFileReader::Log(std::u16string_view text) const {
    if (owner_) owner_->LogLine(text, VelLogFailure, 0);
}

THexFileReader::THexFileReader(TQtxDriver* owner, int32_t word, uint32_t deviceEnd)
    : TFileReader(owner, word),
      deviceEnd_(std::min(deviceEnd, kImageSize)),
      data_(kImageSize, 0xFF),
      used_(kImageSize, 0) {}

void THexFileReader::Clear() {
    // Only the span written since the last clear is refilled, so a new read costs the size of the
    // old file rather than the full image.
    if (lowest_ <= highest_) {
        std::fill(data_.begin() + lowest_, data_.begin() + highest_ + 1, uint8_t{0xFF});
        std::fill(used_.begin() + lowest_, used_.begin() + highest_ + 1, uint8_t{0});
    }
    lowest_ = kImageSize;
    highest_ = 0;
}

int32_t THexFileReader::Read(const std::string& fileName) {
    Clear();
    line_ = 0;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        Log(ProgrammerStrings().Text16(ProgrammerText::kCannotOpenFile));
        return kNotOpened;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const HexFileContent content = IntelHexReader::Read(text);
    switch (content.status) {
    case HexFileContent::kRead: break;
    case HexFileContent::kNoEndRecord: return Refuse(kNoEndRecord, content.line);
    default: return Refuse(kBadLine, content.line);
    }
    for (const HexDataRecord& record : content.records)
        if (!Place(record)) return Refuse(kOutsideDevice, record.line);
    return static_cast<int32_t>(content.dataBytes);
}

// A refused file places nothing: the records before its fault are dropped.
int32_t THexFileReader::Refuse(int32_t code, int32_t line) {
    Clear();
    line_ = line;
    return code;
}

bool THexFileReader::Place(const HexDataRecord& record) {
    const uint64_t start = record.address;
    // Widened to 64 bits so the sum cannot wrap: with deviceEnd_ 0x8000, 16 bytes at 0x7FF0 end
    // exactly at 0x8000 and fit, while 17 bytes are refused.
    if (start + record.bytes.size() > deviceEnd_) return false;
    lowest_ = std::min(lowest_, static_cast<uint32_t>(start));
    highest_ = std::max(highest_, static_cast<uint32_t>(start + record.bytes.size() - 1));
    std::copy(record.bytes.begin(), record.bytes.end(), data_.begin() + static_cast<ptrdiff_t>(start));
    std::fill_n(used_.begin() + static_cast<ptrdiff_t>(start), record.bytes.size(), uint8_t{1});
    return true;
}

bool THexFileReader::HasData(int64_t first, int64_t last) const {
    if (first < 0 || last >= kImageSize || first > last) return false;
    // Nothing outside the written span is marked.
    first = std::max<int64_t>(first, lowest_);
    last = std::min<int64_t>(last, highest_);
    if (first > last) return false;
    // The range has already been cut to the written span, so the search looks only at marks that
    // can be set.
    return std::any_of(used_.begin() + first, used_.begin() + last + 1, [](uint8_t u) { return u != 0; });
}

void THexFileReader::GetData(int64_t start, int32_t count, uint8_t* out) const {
    if (count <= 0) return;
    // A range that leaves the image at either end yields all 0xFF rather than a partial copy.
    const bool inside = start >= 0 && start + count <= kImageSize;
    for (int32_t i = 0; i < count; ++i) out[i] = inside && used_[start + i] ? data_[start + i] : uint8_t{0xFF};
}

}  // namespace calvex
