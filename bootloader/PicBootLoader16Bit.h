// Targets of families 24, 25, 30 and 33: 4-byte word addresses, flash
// written 64 instructions (of 3 bytes) at a time, erased in pages of 1024
// words; no configuration or EEPROM writes.
#pragma once

#include "PicBootLoader.h"

namespace bootloader {

class TPicBootLoader16Bit final : public TPicBootLoader {
public:
    using TPicBootLoader::TPicBootLoader;

    bool IsInBootMode() override;
    int GetDeviceId() override;
    bool GetBoardInfo(int32_t* first, int32_t* second) override;
    int EraseFlash(int endAddress, int startAddress) override;
    int ProgramFlashBlock(int address, const uint8_t* image, int blocks) override;
    int ProgramConfigBlock(int offset, const uint8_t* data, int count) override;
    int ProgramEepromBlock(int address, const uint8_t* data, int count) override;
    int ResetTarget() override;
};

}  // namespace bootloader
