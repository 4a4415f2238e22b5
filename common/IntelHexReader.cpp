#include "IntelHexReader.h"

#include <algorithm>
#include <optional>

namespace {

enum RecordType : uint8_t {
    kData = 0,
    kEnd = 1,
    kExtendedSegment = 2,
    kStartSegment = 3,
    kExtendedLinear = 4,
    kStartLinear = 5,
};

// count, address high, address low, type ... checksum
constexpr size_t kFrameBytes = 5;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of a record line after its ':'; none for anything but pairs of
// hexadecimal digits (trailing blanks aside).
std::optional<std::vector<uint8_t>> RecordBytes(std::string_view digits) {
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
    if (digits.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexDigit(digits[i]);
        const int low = HexDigit(digits[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

// The payload size each type other than data must have.
bool SizeFits(uint8_t type, size_t count) {
    switch (type) {
    case kData: return true;
    case kEnd: return count == 0;
    case kExtendedSegment:
    case kExtendedLinear: return count == 2;
    case kStartSegment:
    case kStartLinear: return count == 4;
    default: return false;
    }
}

// The later line of the first two records that give one address different
// bytes, if any. Sorted by address, a record can only meet the span merged
// from the records before it.
std::optional<int32_t> FirstConflict(const std::vector<HexDataRecord>& records) {
    std::vector<const HexDataRecord*> order;
    order.reserve(records.size());
    for (const HexDataRecord& r : records) order.push_back(&r);
    std::stable_sort(order.begin(), order.end(),
                     [](const HexDataRecord* a, const HexDataRecord* b) { return a->address < b->address; });
    uint64_t spanStart = 0;
    std::vector<uint8_t> span;
    std::vector<int32_t> spanLines;
    std::optional<int32_t> conflict;
    for (const HexDataRecord* r : order) {
        if (span.empty() || r->address >= spanStart + span.size()) {
            spanStart = r->address;
            span.clear();
            spanLines.clear();
        }
        for (size_t i = 0; i < r->bytes.size(); ++i) {
            const uint64_t at = r->address + i - spanStart;
            if (at < span.size()) {
                if (span[at] != r->bytes[i]) {
                    const int32_t line = std::max(spanLines[at], r->line);
                    conflict = conflict ? std::min(*conflict, line) : line;
                }
                continue;
            }
            span.push_back(r->bytes[i]);
            spanLines.push_back(r->line);
        }
    }
    return conflict;
}

class Reader {
public:
    HexFileContent Run(std::string_view text) {
        int32_t number = 0;
        while (!text.empty()) {
            const size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            ++number;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.empty()) continue;
            // The end record closes the image: whatever follows would be lost.
            if (endSeen_) return AfterEnd(number);
            content_.line = number;
            if (line.front() == ';') {
                content_.comments.emplace_back(line.substr(1));
                continue;
            }
            if (line.front() != ':' || !Record(line.substr(1), number)) return Fail(HexFileContent::kBadRecord);
        }
        return endSeen_ ? Finish() : Fail(HexFileContent::kNoEndRecord);
    }

private:
    HexFileContent Fail(HexFileContent::Status status) {
        content_.status = status;
        return std::move(content_);
    }

    HexFileContent AfterEnd(int32_t line) {
        content_.line = line;
        return Fail(HexFileContent::kAfterEnd);
    }

    HexFileContent Finish() {
        if (content_.dataBytes == 0) return Fail(HexFileContent::kNoData);
        if (const std::optional<int32_t> line = FirstConflict(content_.records)) {
            content_.line = *line;
            return Fail(HexFileContent::kOverlap);
        }
        return std::move(content_);
    }

    // Every byte, the checksum included, is checked before the type is
    // looked at: a damaged type must not decide where the data goes.
    bool Record(std::string_view digits, int32_t number) {
        const std::optional<std::vector<uint8_t>> bytes = RecordBytes(digits);
        if (!bytes || bytes->size() < kFrameBytes) return false;
        const size_t count = (*bytes)[0];
        if (bytes->size() != count + kFrameBytes) return false;
        unsigned sum = 0;
        for (uint8_t b : *bytes) sum += b;
        if (sum % 256 != 0) return false;
        const uint8_t type = (*bytes)[3];
        if (!SizeFits(type, count)) return false;
        const uint32_t offset = (*bytes)[1] << 8 | (*bytes)[2];
        const auto payload = bytes->begin() + 4;
        const uint32_t word = count >= 2 ? (payload[0] << 8 | payload[1]) : 0;
        switch (type) {
        case kData:
            if (count > 0) {
                content_.records.push_back({base_ + offset, std::vector<uint8_t>(payload, payload + count), number});
                content_.dataBytes += static_cast<int64_t>(count);
            }
            break;
        case kEnd: endSeen_ = true; break;
        case kExtendedSegment: base_ = uint64_t{word} << 4; break;
        case kExtendedLinear: base_ = uint64_t{word} << 16; break;
        default: break;  // a start address does not place data
        }
        return true;
    }

    HexFileContent content_;
    uint64_t base_ = 0;
    bool endSeen_ = false;
};

}  // namespace

HexFileContent IntelHexReader::Read(std::string_view text) { return Reader().Run(text); }
