// TPicDeviceTable: the PIC devices the programmers and the firmware update
// know, one row per device, looked up by name. The table names more devices
// than it has rows: a named device without a row is known, but its
// programming data is not included.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

struct TPicDeviceRow {
    char name[20];             // without the "PIC" prefix, zero-padded
    int32_t deviceId;          // as read from the device, revision bits removed
    int32_t family;            // 16 (PIC12/16), 18, 24 (PIC24F), 25 (PIC24H); 33 is 16-bit too
    int32_t progVariant;       // 0..3, sent in the programmer's flags
    int32_t programStart;      // first program address in the hex file
    int32_t programSize;       // program memory, hex-file bytes
    int32_t eepromAddress;     // hex-file address of the EEPROM
    int32_t eepromSize;        // bytes, 0 without EEPROM
    int32_t configAddress;     // hex-file address of the configuration words
    int32_t configSize;        // bytes
    int32_t sizeWord;          // first address the firmware update writes
    int32_t writeBlockSize;    // bytes per programmer write block
    std::array<uint8_t, 4> flags;  // the second is the PIC18 programming mode
    int32_t extraFlag;
    int32_t revisionBits;      // low bits of the id word that hold the revision
    int32_t progVoltage;       // tenths of a volt
    int32_t reserved[2];
};

class TPicDeviceTable {
public:
    // The row of `name` ("PIC" prefix optional, the rest compared whole and
    // case-sensitively), or null.
    const TPicDeviceRow* Find(std::string_view name) const;
    // True when the table names the device (the same comparison), whether or
    // not it has a row.
    bool IsListed(std::string_view name) const;
    // The rows, in table order.
    static std::span<const TPicDeviceRow> Rows();
};
