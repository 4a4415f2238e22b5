// Targets of family 32: only the boot-mode probe, protected by a CRC-16.
#pragma once

#include "PicBootLoader.h"

namespace bootloader {

// MakeBootLoader chooses this class for family 32; it takes the base constructor unchanged.
class TPicBootLoader32Bit final : public TPicBootLoader {
public:
    using TPicBootLoader::TPicBootLoader;

    // The only override here that sends anything; GetBoardInfo leaves both outputs untouched.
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
