// Command codes and reply sizes the family bootloaders share.
#pragma once

#include <cstdint>

namespace bootloader {

enum BootCommand : uint8_t {
    kCmdProbe = 0x00,
    kCmdProbe32 = 0x01,
    kCmdWriteFlash = 0x02,
    kCmdEraseFlash = 0x03,
    kCmdWriteEeprom = 0x05,
    kCmdRead = 0x06,
    kCmdWriteConfig = 0x07,
    kCmdReset = 0x08,
    kCmdBoardInfo = 0x0C,
};

// Reply buffer sizes handed to the exchange, and the counts that mean an
// answer (the reply's checksum byte included).
inline constexpr int kProbeReply = 5;
inline constexpr int kProbe32Reply = 6;
inline constexpr int kReadReplyBuffer = 20;
inline constexpr int kBoardInfoReply = 9;
inline constexpr int kWriteReply = 2;

// The probe of families 8 and 16 bits: command, count 2, check byte.
inline constexpr uint8_t kProbeRequest[] = {kCmdProbe, 0x02, 0xFE};

}  // namespace bootloader
