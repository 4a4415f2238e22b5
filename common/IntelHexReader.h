// IntelHexReader: the one reader of Intel HEX text for every image that is
// programmed (the programmers' images and the heads' firmware). It hands
// out the data records at their absolute addresses and refuses what it
// cannot place: a record whose checksum fails (checked before its type
// decides anything), an unknown record type, a file without an end record,
// anything but blank lines after it, a file without data, and data records
// that overlap with different bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct HexDataRecord {
    uint64_t address = 0;  // extended address + record address
    std::vector<uint8_t> bytes;
    int32_t line = 0;
};

struct HexFileContent {
    enum Status : int32_t {
        kRead = 0,
        kBadRecord,  // malformed line, checksum, length or record type
        kNoEndRecord,
        kAfterEnd,  // a line that is not blank after the end record
        kNoData,    // no data byte in the whole file
        kOverlap,   // two data records give one address different bytes
    };

    Status status = kRead;
    // The line of the failure; after a read, the line of the end record.
    int32_t line = 0;
    // Data records in file order (empty ones left out).
    std::vector<HexDataRecord> records;
    // The text of the comment lines (";"), in file order.
    std::vector<std::string> comments;
    int64_t dataBytes = 0;
};

class IntelHexReader {
public:
    // Reads `text` ("\n" or "\r\n" line ends) up to its end record.
    static HexFileContent Read(std::string_view text);
};
