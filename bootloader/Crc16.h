// CRC-16 of the 32-bit family's bootloader: polynomial 0x1021, initial 0,
// not reflected, no final XOR; four bits at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bootloader {

uint16_t Crc16(const uint8_t* bytes, size_t size);

}  // namespace bootloader
