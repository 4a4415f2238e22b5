// The result codes of the script channels, outside programs and the
// pattern matcher, as the statements report them.
#pragma once

#include <cstdint>

namespace calvex::channel {

constexpr int32_t kOk = 0;
// A capture across bytes the full receive ring dropped, or a line longer than
// the buffer: the board UART's receive buffer overflow, reported alike.
constexpr int32_t kReceiveOverflow = -21;
constexpr int32_t kBadChannel = -2;
constexpr int32_t kAborted = -4;
constexpr int32_t kBadValue = -5;      // a number its peer cannot take; nothing was sent
constexpr int32_t kMessageLogged = 8;  // the failing code logged its own message
constexpr int32_t kStringMismatch = 10;
constexpr int32_t kTcpNoSocket = 13;  // socket, host resolution
constexpr int32_t kTcpConnectFailed = 14;
constexpr int32_t kTcpSendFailed = 15;
constexpr int32_t kTcpNotConfigured = 17;
constexpr int32_t kTimeout = 18;
constexpr int32_t kComOpenFailed = 19;
constexpr int32_t kComWriteFailed = 20;
constexpr int32_t kComWriteIncomplete = 21;
constexpr int32_t kComNotConfigured = 22;
constexpr int32_t kSlotTaken = 24;
constexpr int32_t kScanControllerTaken = 28;
constexpr int32_t kScanControllerMissing = 29;
constexpr int32_t kVisaOpenFailed = 30;
constexpr int32_t kVisaSendFailed = 31;
constexpr int32_t kVisaReadFailed = 32;
constexpr int32_t kVisaNotConfigured = 33;
constexpr int32_t kVisaMissing = 34;
constexpr int32_t kOutOfMemory = 100;

}  // namespace calvex::channel
