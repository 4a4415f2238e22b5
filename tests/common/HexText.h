// Builds Intel HEX records for the image-loader fixtures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

// Builds ":LLAAAATT", then the data, then a checksum. The sum covers the length, both bytes of the
// low 16 address bits, the type and every data byte; bits above 16 of address are not written.
// field has room for the 9 header characters and the terminator.
inline std::string HexRecord(int type, uint32_t address, const std::vector<uint8_t>& data) {
    char field[16];
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8 & 0xFF) + (address & 0xFF) + type;
    std::snprintf(field, sizeof field, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address & 0xFFFF, type);
    std::string line = field;
    for (uint8_t b : data) {
        std::snprintf(field, sizeof field, "%02X", b);
        line += field;
        sum += b;
    }
    // The checksum is the two's complement of the sum's low byte. For HexEnd's record the sum is
    // 1, giving 0xFF. The outer % 256 turns a sum that is a multiple of 256 into 00 rather than
    // 100.
    std::snprintf(field, sizeof field, "%02X", (0x100 - sum % 256) % 256);
    return line + field + "\n";
}

inline std::string HexData(uint32_t address, const std::vector<uint8_t>& data) { return HexRecord(0, address, data); }
// A type-4 record carrying the upper 16 address bits, high byte first.
inline std::string HexUpper(uint16_t upper) { return HexRecord(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)}); }
inline std::string HexEnd() { return ":00000001FF\n"; }

// Data records of at most 16 bytes, from `address` on.
inline std::string HexRecords(uint32_t address, const std::vector<uint8_t>& bytes) {
    // For example, 40 bytes become records of 16, 16 and 8 bytes at address, address + 16 and
    // address + 32.
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += 16) {
        const size_t n = bytes.size() - at < 16 ? bytes.size() - at : 16;
        text += HexData(address + static_cast<uint32_t>(at), std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + n));
    }
    return text;
}

// A test-name fragment of a case description: its letters and digits.
inline std::string CaseName(const char* what) {
    // Keeps only ASCII letters and digits, so "pic16 even start" becomes "pic16evenstart".
    // Test-parameter names may not hold spaces.
    std::string name;
    for (const char* c = what; *c; ++c)
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) name += *c;
    return name;
}
