// libbootloader: firmware download into the controller boards' processors.
// A session handle is a small positive integer; 0 and closed or unknown
// handles are accepted everywhere and do nothing.
#pragma once

#include <cstdint>

#define BOOT_API __attribute__((visibility("default")))

extern "C" {

// `port`: "COMn" (serial), "VEL..." (FTDI converter by serial number), else
// a TCP host. `rate`: baud rate, or the TCP port. Handle > 0, or -1.
BOOT_API int32_t bootOpen(int32_t family, const char* port, int32_t rate, int32_t timeoutMs);
// `address`: target address byte on every frame; -1 for none.
BOOT_API int32_t bootOpenEx(int32_t family, const char* port, int32_t rate, int32_t timeoutMs, int32_t address);
BOOT_API void bootClose(int32_t handle);
BOOT_API int32_t bootEnterBootMode(int32_t handle);
BOOT_API int32_t bootIsInBootMode(int32_t handle);
BOOT_API int32_t bootGetDeviceId(int32_t handle);
BOOT_API int32_t bootGetBoardInfo(int32_t handle, int32_t* first, int32_t* second);
BOOT_API int32_t bootEraseFlash(int32_t handle, int32_t endAddress, int32_t startAddress);
BOOT_API int32_t bootProgramFlashBlock(int32_t handle, int32_t address, const uint8_t* image, int32_t blocks);
BOOT_API int32_t bootProgramConfigBlock(int32_t handle, int32_t offset, const uint8_t* data, int32_t count);
BOOT_API int32_t bootProgramEepromBlock(int32_t handle, int32_t address, const uint8_t* data, int32_t count);
BOOT_API int32_t bootResetTarget(int32_t handle);
BOOT_API const char* bootGetLastError(int32_t handle);
}
