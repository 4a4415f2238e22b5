/*
 * Only the boot-mode probe talks to the target: one command byte followed by its CRC-16, low byte
 * first. Every other method returns -1 or false at once and leaves LastError as it was.
 */
#include "PicBootLoader32Bit.h"

#include "Crc16.h"
#include "FamilyCommands.h"

namespace bootloader {

bool TPicBootLoader32Bit::IsInBootMode() {
    std::vector<uint8_t> request{kCmdProbe32};
    AppendLittleEndian(request, Crc16(request.data(), request.size()), 2);
    uint8_t reply[kProbe32Reply];
    // Boot mode only when the reply is exactly kProbe32Reply bytes long.
    return Exchange(std::move(request), reply, kProbe32Reply) == kProbe32Reply;
}

// The 32-bit bootloader takes no other command.
int TPicBootLoader32Bit::GetDeviceId() { return -1; }
bool TPicBootLoader32Bit::GetBoardInfo(int32_t*, int32_t*) { return false; }
int TPicBootLoader32Bit::EraseFlash(int, int) { return -1; }
int TPicBootLoader32Bit::ProgramFlashBlock(int, const uint8_t*, int) { return -1; }
int TPicBootLoader32Bit::ProgramConfigBlock(int, const uint8_t*, int) { return -1; }
int TPicBootLoader32Bit::ProgramEepromBlock(int, const uint8_t*, int) { return -1; }
int TPicBootLoader32Bit::ResetTarget() { return -1; }

}  // namespace bootloader
