// What a firmware download needs of a loaded firmware file and of the
// device row of the head's processor.
#pragma once

#include <cstdint>
#include <vector>

namespace firmware {

struct FirmwareImage {
    int32_t family = 0;       // target family of the bootloader
    int32_t programSize = 0;  // hex-file byte addresses
    int32_t eepromSize = 0;   // bytes, 0 without EEPROM
    int32_t firstWritableAddress = 0;
    int32_t lowestProgramAddress = -1;  // -1: the file holds no program data
    int32_t highestProgramAddress = 0;
    int32_t lowestEepromAddress = -1;  // -1: the file holds no EEPROM data
    std::vector<uint8_t> program;      // by hex-file byte address
    std::vector<uint8_t> eeprom;
};

}  // namespace firmware
