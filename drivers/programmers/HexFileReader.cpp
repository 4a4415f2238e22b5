#include "programmers/HexFileReader.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "base/QtxDriver.h"
#include "programmers/ProgrammerStrings.h"

namespace calvex {

namespace {

enum : int { kDataRecord = 0, kEndRecord = 1, kSegmentRecord = 2, kLinearRecord = 4 };
constexpr size_t kRecordHeader = 11;  // ':', count, address, type, checksum

// `digits` hexadecimal digits of `line` at `at`; false for anything else.
bool HexField(std::string_view line, size_t at, size_t digits, uint32_t* value) {
    if (at + digits > line.size()) return false;
    uint32_t v = 0;
    for (size_t i = 0; i < digits; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[at + i]);
        if (!std::isxdigit(c)) return false;
        v = v * 16 + static_cast<uint32_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    *value = v;
    return true;
}

}  // namespace

void TFileReader::Log(std::u16string_view text) const {
    if (owner_) owner_->LogLine(text, VelLogFailure, 0);
}

THexFileReader::THexFileReader(TQtxDriver* owner, int32_t word)
    : TFileReader(owner, word), data_(kImageSize, 0xFF), used_(kImageSize, 0) {}

void THexFileReader::Clear() {
    if (lowest_ <= highest_) {
        std::fill(data_.begin() + lowest_, data_.begin() + highest_ + 1, uint8_t{0xFF});
        std::fill(used_.begin() + lowest_, used_.begin() + highest_ + 1, uint8_t{0});
    }
    lowest_ = kImageSize;
    highest_ = 0;
    extended_ = 0;
    endSeen_ = false;
    byteCount_ = 0;
}

int32_t THexFileReader::Read(const std::string& fileName) {
    Clear();
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        Log(ProgrammerStrings().Text16(ProgrammerText::kCannotOpenFile));
        return kNotOpened;
    }
    std::string line;
    int32_t number = 0;
    while (!endSeen_ && std::getline(in, line)) {
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty()) continue;
        if (line.size() > kMaxLine || !ParseLine(line)) {
            Log(ProgrammerStrings().Format16(ProgrammerText::kHexParseError, number));
            return kBadLine;
        }
    }
    return byteCount_;
}

bool THexFileReader::ParseLine(std::string_view line) {
    if (line.front() == ';') return true;
    if (line.front() != ':' || line.size() < kRecordHeader) return false;
    uint32_t count, address, type;
    if (!HexField(line, 1, 2, &count) || line.size() < 2 * count + kRecordHeader) return false;
    if (!HexField(line, 3, 4, &address) || !HexField(line, 7, 2, &type)) return false;
    // 64 bits: a large extended address must not wrap below the limit.
    const uint64_t start = uint64_t{extended_} + address;
    if (start + count >= kImageSize) return false;
    uint32_t sum = count + (address >> 8) + (address & 0xFF) + type;
    switch (type) {
    case kDataRecord: {
        byteCount_ += static_cast<int32_t>(count);
        if (count > 0) {
            lowest_ = std::min(lowest_, static_cast<uint32_t>(start));
            highest_ = std::max(highest_, static_cast<uint32_t>(start + count - 1));
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t value;
            if (!HexField(line, 9 + 2 * i, 2, &value)) return false;
            data_[start + i] = static_cast<uint8_t>(value);
            used_[start + i] = 1;
            sum += value;
        }
        uint32_t check;
        return HexField(line, 9 + 2 * count, 2, &check) && (sum + check) % 256 == 0;
    }
    case kEndRecord:
        endSeen_ = true;
        return true;
    case kSegmentRecord:
    case kLinearRecord: {
        // A damaged address record fails its line: kept going, the data
        // after it would land in the wrong place, over the vectors at 0.
        uint32_t value, check;
        if (count != 2 || !HexField(line, 9, 4, &value) || !HexField(line, 13, 2, &check)) return false;
        if ((sum + (value >> 8) + (value & 0xFF) + check) % 256 != 0) return false;
        extended_ = type == kSegmentRecord ? value * 16 : value << 16;
        return true;
    }
    default:
        return true;
    }
}

bool THexFileReader::HasData(int64_t first, int64_t last) const {
    if (first < 0 || last >= kImageSize || first > last) return false;
    // Nothing outside the written span is marked.
    first = std::max<int64_t>(first, lowest_);
    last = std::min<int64_t>(last, highest_);
    if (first > last) return false;
    return std::any_of(used_.begin() + first, used_.begin() + last + 1, [](uint8_t u) { return u != 0; });
}

void THexFileReader::GetData(int64_t start, int32_t count, uint8_t* out) const {
    if (count <= 0) return;
    const bool inside = start >= 0 && start + count <= kImageSize;
    for (int32_t i = 0; i < count; ++i)
        out[i] = inside && used_[start + i] ? data_[start + i] : uint8_t{0xFF};
}

}  // namespace calvex
