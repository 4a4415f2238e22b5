#include "PicMemory.h"

#include <algorithm>
#include <cctype>

void PicImage::Reset(size_t size) {
    if (bytes.size() != size) {
        bytes.assign(size, uint8_t{0xFF});
        first = -1;
        last = 0;
        return;
    }
    Clear();
}

void PicImage::Clear() {
    if (HasData()) std::fill(bytes.begin() + first, bytes.begin() + last + 1, uint8_t{0xFF});
    first = -1;
    last = 0;
}

bool PicImage::Store(uint64_t index, uint8_t value) {
    if (index >= bytes.size()) return false;
    const auto at = static_cast<int32_t>(index);
    bytes[index] = value;
    if (first < 0 || at < first) first = at;
    last = std::max(last, at);
    return true;
}

// Reads the records of one file out of the cipher reader. Every field is
// hexadecimal digits only; addresses are computed in 64 bits, so that no
// upper address can wrap a store back into an image.
class PicMemory::Parser {
public:
    Parser(PicMemory& memory, TEncrypt& in) : memory_(memory), row_(*memory.row_), in_(in) {}

    int32_t Run() {
        for (;;) {
            int c;
            do c = Next();
            while (c != -1 && c != ':' && c != ';');
            if (c == -1) return kNoEndRecord;
            memory_.line_ = newlines_ + 1;
            if (c == ';') {
                ReadComment();
                continue;
            }
            sum_ = 0;
            uint8_t count, addressHigh, addressLow, type;
            if (!Byte(&count) || !Byte(&addressHigh) || !Byte(&addressLow) || !Byte(&type)) return kBadRecord;
            const uint64_t address = upper_ | (uint64_t{addressHigh} << 8 | addressLow);
            switch (type) {
            case kData:
                if (const int32_t r = Data(address, count); r != kLoaded) return r;
                break;
            case kEnd:
                return Checksum() ? kLoaded : kBadRecord;
            case kExtendedLinear: {
                uint8_t high, low;
                if (!Byte(&high) || !Byte(&low) || !Checksum()) return kBadRecord;
                upper_ = (uint64_t{high} << 8 | low) << 16;
                break;
            }
            default:
                break;  // the rest of the record is skipped with the line
            }
        }
    }

private:
    enum : uint8_t { kData = 0, kEnd = 1, kExtendedLinear = 4 };

    int Next() {
        const int c = in_.GetByte();
        if (c == '\n') ++newlines_;
        return c;
    }

    bool Byte(uint8_t* value) {
        int v = 0;
        for (int i = 0; i < 2; ++i) {
            const int c = Next();
            if (c < 0 || !std::isxdigit(c)) return false;
            v = v * 16 + (std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
        }
        *value = static_cast<uint8_t>(v);
        sum_ += static_cast<uint8_t>(v);
        return true;
    }

    bool Checksum() {
        uint8_t check;
        return Byte(&check) && sum_ % 256 == 0;
    }

    void ReadComment() {
        std::string text;
        for (int c = Next(); c != -1 && c != '\n'; c = Next()) text.push_back(static_cast<char>(c));
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (!memory_.comment_.empty()) memory_.comment_ += "\r\n";
        memory_.comment_ += text;
    }

    static bool In(uint64_t address, int64_t start, int64_t end) {
        return static_cast<int64_t>(address) >= start && static_cast<int64_t>(address) < end;
    }

    // Stores `count` data bytes, `keep` deciding which go into the image
    // (the others only enter the checksum), then checks the sum.
    template <class Keep>
    int32_t StoreRun(PicImage& image, uint64_t index, int count, Keep keep) {
        for (int i = 0; i < count; ++i) {
            uint8_t value;
            if (!Byte(&value)) return kBadRecord;
            if (!keep(i)) continue;
            if (!image.Store(index++, value)) return kOutsideDevice;
        }
        return Checksum() ? kLoaded : kBadRecord;
    }

    int32_t Data(uint64_t address, int count) {
        const int64_t programStart = row_.programStart;
        if (In(address, programStart, programStart + row_.programSize))
            return StoreRun(memory_.program, address - programStart, count, [](int) { return true; });
        const int64_t eepromAddress = row_.eepromAddress;
        const bool wordHex = row_.family == 16 || IsSixteenBit(row_.family);
        const int64_t eepromEnd = eepromAddress + (wordHex ? 2 : 1) * int64_t{row_.eepromSize};
        if (In(address, eepromAddress, eepromEnd)) {
            const uint64_t offset = address - eepromAddress;
            if (row_.family == 16)  // each EEPROM byte is followed by a high byte that is dropped
                return StoreRun(memory_.eeprom, offset / 2, count, [](int i) { return i % 2 == 0; });
            if (wordHex)  // two bytes kept of every four: the upper word is a filler
                return StoreRun(memory_.eeprom, offset / 2, count,
                                [offset](int i) { return ((offset + i) & 2) == 0; });
            return StoreRun(memory_.eeprom, offset, count, [](int) { return true; });
        }
        const int64_t configAddress = row_.configAddress;
        if (In(address, configAddress, configAddress + row_.configSize))
            return StoreRun(memory_.config, address - configAddress, count, [](int) { return true; });
        return kOutsideDevice;
    }

    static bool IsSixteenBit(int32_t family) { return family == 24 || family == 25 || family == 33; }

    PicMemory& memory_;
    const TPicDeviceRow& row_;
    TEncrypt& in_;
    uint64_t upper_ = 0;
    unsigned sum_ = 0;
    int32_t newlines_ = 0;
};

PicMemory::PicMemory(std::string_view deviceName, bool* ok) : row_(table_.Find(deviceName)) {
    ClearImages();
    if (ok) *ok = row_ != nullptr;
}

PicMemory::PicMemory(std::string_view deviceName, bool* ok, std::string keyFiller)
    : reader_(std::move(keyFiller)), row_(table_.Find(deviceName)) {
    ClearImages();
    if (ok) *ok = row_ != nullptr;
}

void PicMemory::ClearImages() {
    if (!row_) return;
    program.Reset(static_cast<size_t>(row_->programSize));
    eeprom.Reset(static_cast<size_t>(row_->eepromSize));
    config.Reset(static_cast<size_t>(row_->configSize));
}

const char* PicMemory::GetMemoryType() const { return row_ && row_->name[2] == 'C' ? "OTP" : "Flash"; }

int32_t PicMemory::Load(const std::string& fileName, std::u16string_view key) {
    line_ = 0;
    if (!row_) return kNoDevice;
    if (!reader_.LoadFile(fileName)) return kNotOpened;
    const size_t dot = fileName.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != "hex") reader_.Decipher(key);
    ClearImages();
    comment_.clear();
    return Parser(*this, reader_).Run();
}
