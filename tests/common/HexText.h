// Builds Intel HEX records for the image-loader fixtures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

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
    std::snprintf(field, sizeof field, "%02X", (0x100 - sum % 256) % 256);
    return line + field + "\n";
}

inline std::string HexData(uint32_t address, const std::vector<uint8_t>& data) { return HexRecord(0, address, data); }
inline std::string HexUpper(uint16_t upper) { return HexRecord(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)}); }
inline std::string HexEnd() { return ":00000001FF\n"; }
