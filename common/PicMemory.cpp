#include "PicMemory.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "IntelHexReader.h"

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

// Places the data records of a file into the three images by the
// device's layout; the reader has already refused what is not a sound
// file. Addresses are 64 bits, so that no upper address wraps into an image.
class PicMemory::Placer {
public:
    explicit Placer(PicMemory& memory) : memory_(memory), row_(*memory.row_) {}

    int32_t Place(const HexDataRecord& record) {
        const uint64_t address = record.address;
        const int64_t programStart = row_.programStart;
        if (In(address, programStart, programStart + row_.programSize))
            return Store(memory_.program, address - programStart, record.bytes);
        const int64_t eepromAddress = row_.eepromAddress;
        const bool wordHex = row_.family == 16 || IsSixteenBit(row_.family);
        const int64_t eepromEnd = eepromAddress + (wordHex ? 2 : 1) * int64_t{row_.eepromSize};
        if (In(address, eepromAddress, eepromEnd)) {
            // The dropped bytes are the device's too: none may lie past its span.
            if (address + record.bytes.size() > static_cast<uint64_t>(eepromEnd)) return kOutsideDevice;
            return StoreEeprom(address - eepromAddress, record.bytes);
        }
        const int64_t configAddress = row_.configAddress;
        if (In(address, configAddress, configAddress + row_.configSize))
            return Store(memory_.config, address - configAddress, record.bytes);
        return kOutsideDevice;
    }

private:
    static bool In(uint64_t address, int64_t start, int64_t end) {
        return static_cast<int64_t>(address) >= start && static_cast<int64_t>(address) < end;
    }

    static bool IsSixteenBit(int32_t family) { return family == 24 || family == 25 || family == 33; }

    // Each byte goes to the cell its own file address names, whatever
    // address its record begins at.
    int32_t StoreEeprom(uint64_t offset, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            const std::optional<uint64_t> cell = EepromCell(offset + i);
            if (cell && !memory_.eeprom.Store(*cell, bytes[i])) return kOutsideDevice;
        }
        return kLoaded;
    }

    // A PIC16 keeps the first byte of every two (the second is a high byte),
    // the 16-bit families the first two of every four (the upper word is a
    // filler); the others keep every byte.
    std::optional<uint64_t> EepromCell(uint64_t offset) const {
        if (row_.family == 16) return offset % 2 == 0 ? std::optional<uint64_t>(offset / 2) : std::nullopt;
        if (IsSixteenBit(row_.family))
            return (offset & 2) == 0 ? std::optional<uint64_t>(offset / 4 * 2 + (offset & 1)) : std::nullopt;
        return offset;
    }

    // Stores the bytes one index after the other.
    static int32_t Store(PicImage& image, uint64_t index, const std::vector<uint8_t>& bytes) {
        for (const uint8_t byte : bytes)
            if (!image.Store(index++, byte)) return kOutsideDevice;
        return kLoaded;
    }

    PicMemory& memory_;
    const TPicDeviceRow& row_;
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
    std::string text;
    for (int c = reader_.GetByte(); c >= 0; c = reader_.GetByte()) text.push_back(static_cast<char>(c));
    return Place(IntelHexReader::Read(text));
}

int32_t PicMemory::Place(const HexFileContent& content) {
    for (const std::string& comment : content.comments) {
        if (!comment_.empty()) comment_ += "\r\n";
        comment_ += comment;
    }
    line_ = content.line;
    switch (content.status) {
    case HexFileContent::kRead: break;
    case HexFileContent::kNoEndRecord: return kNoEndRecord;
    default: return kBadRecord;
    }
    Placer placer(*this);
    for (const HexDataRecord& record : content.records) {
        if (placer.Place(record) != kLoaded) {
            line_ = record.line;
            return kOutsideDevice;
        }
    }
    return kLoaded;
}
