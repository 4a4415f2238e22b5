// Targets of families 16 and 18: 3-byte addresses; flash blocks of 8 bytes
// (16, word addresses) or 64 bytes (18, byte addresses).
#pragma once

#include "PicBootLoader.h"

namespace bootloader {

class TPicBootLoader8Bit final : public TPicBootLoader {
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

private:
    int BlockSize() const;
};

}  // namespace bootloader
