#include "Crc16.h"

namespace bootloader {

namespace {

// Entry i: the remainder of i shifted into the top nibble.
constexpr uint16_t kNibbleTable[16] = {0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5, 0x60C6, 0x70E7,
                                       0x8108, 0x9129, 0xA14A, 0xB16B, 0xC18C, 0xD1AD, 0xE1CE, 0xF1EF};

uint16_t Step(uint16_t crc, unsigned nibble) {
    return static_cast<uint16_t>(kNibbleTable[((crc >> 12) ^ nibble) & 0xF] ^ (crc << 4));
}

}  // namespace

uint16_t Crc16(const uint8_t* bytes, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc = Step(crc, bytes[i] >> 4);
        crc = Step(crc, bytes[i]);
    }
    return crc;
}

}  // namespace bootloader
