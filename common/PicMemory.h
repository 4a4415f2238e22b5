// PicMemory: a PIC device's program, EEPROM and configuration images,
// loaded from an Intel HEX file that is plain (extension "hex") or
// enciphered (any other extension), read by IntelHexReader. A file the
// reader refuses (bad record, overlap, no data) is kBadRecord at its line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Encrypt.h"
#include "IntelHexReader.h"
#include "PicDeviceTable.h"

// One memory of the device: bytes 0xFF when cleared, and the lowest and
// highest index written (first -1 while none is). Bytes change only through
// Store, so a clear refills just the written span.
struct PicImage {
    int32_t first = -1;
    int32_t last = 0;
    std::vector<uint8_t> bytes;

    bool HasData() const { return first >= 0; }
    // Makes the image `size` bytes, all 0xFF.
    void Reset(size_t size);
    void Clear();
    // Stores `value` at `index`; false when the index lies outside.
    bool Store(uint64_t index, uint8_t value);
};

class PicMemory {
public:
    enum LoadResult : int32_t {
        kLoaded = 0,
        kNotOpened = 1,
        kOutsideDevice = 2,
        kNoEndRecord = 3,
        kBadRecord = 4,
        kNoDevice = 5,
    };

    // `ok` tells whether the device is known; without it there are no images.
    PicMemory(std::string_view deviceName, bool* ok);
    // The key filler of the cipher is given (tests and tools).
    PicMemory(std::string_view deviceName, bool* ok, std::string keyFiller);

    // Loads `fileName` (UTF-8); enciphered files are read with `key`.
    int32_t Load(const std::string& fileName, std::u16string_view key);

    const TPicDeviceRow* Row() const { return row_; }
    int32_t GetDeviceId() const { return row_ ? row_->deviceId : 0; }
    int32_t GetFamily() const { return row_ ? row_->family : 0; }
    // "OTP" when the third character of the name is 'C', else "Flash".
    const char* GetMemoryType() const;
    int32_t GetProgVariant() const { return row_ ? row_->progVariant : 0; }
    int32_t GetWriteBlockSize() const { return row_ ? row_->writeBlockSize : 0; }
    uint8_t GetFlag(int index) const { return row_ && index >= 0 && index < 4 ? row_->flags[index] : 0; }
    int32_t GetExtraFlag() const { return row_ ? row_->extraFlag : 0; }
    int32_t GetRevisionBits() const { return row_ ? row_->revisionBits : 0; }
    int32_t GetProgVoltage() const { return row_ ? row_->progVoltage : 0; }
    int32_t GetProgramSize() const { return row_ ? row_->programSize : 0; }
    int32_t GetEepromSize() const { return row_ ? row_->eepromSize : 0; }
    int32_t GetConfigAddress() const { return row_ ? row_->configAddress : 0; }
    int32_t GetFirstWritableAddress() const { return row_ ? row_->sizeWord : 0; }
    // Line of the file the last load reached (where it stopped on a failure).
    int32_t GetLine() const { return line_; }
    // The file's comment lines, joined by "\r\n".
    const std::string& GetComment() const { return comment_; }

    PicImage program;
    PicImage eeprom;
    PicImage config;

private:
    class Placer;
    void ClearImages();
    int32_t Place(const HexFileContent& content);

    TEncrypt reader_;
    TPicDeviceTable table_;
    const TPicDeviceRow* row_ = nullptr;
    std::string comment_;
    int32_t line_ = 0;
};
