/*
 * Commands for families 16 and 18 are a code, a count byte, a 3-byte little-endian address, the
 * payload and AppendCheckByte's byte. Each goes through Exchange, which returns the reply's byte
 * count or a negative error. BlockSize sets how many image bytes one flash block takes. Family 18
 * addresses flash in bytes, while family 16 halves the image offset. Reset is sent one way with
 * SendPacket.
 */
#include "PicBootLoader8Bit.h"

#include <algorithm>

#include "FamilyCommands.h"

namespace bootloader {

namespace {

constexpr int kAddressBytes = 3;
constexpr int kEraseBlockBytes = 64;
constexpr int kMaxEraseBlocks = 255;
constexpr uint32_t kDeviceIdAddress = 0x3FFFFE;
constexpr int kDeviceIdReply = 8;
constexpr uint8_t kConfigAddressHigh[] = {0x00, 0x30};  // offsets from 0x300000
constexpr uint8_t kResetRequest[] = {kCmdReset, 0x00, 0x00};

std::vector<uint8_t> Command(uint8_t code, int count, uint32_t address) {
    std::vector<uint8_t> request{code, static_cast<uint8_t>(count)};
    AppendLittleEndian(request, address, kAddressBytes);
    return request;
}

}  // namespace

// Family 18 gets 64 bytes a block, any other family 8.
int TPicBootLoader8Bit::BlockSize() const { return Family_m == 18 ? 64 : 8; }

bool TPicBootLoader8Bit::IsInBootMode() {
    uint8_t reply[kProbeReply];
    return Exchange({std::begin(kProbeRequest), std::end(kProbeRequest)}, reply, kProbeReply) == kProbeReply;
}

int TPicBootLoader8Bit::GetDeviceId() {
    std::vector<uint8_t> request = Command(kCmdRead, 2, kDeviceIdAddress);
    AppendCheckByte(request);
    uint8_t reply[kReadReplyBuffer];
    if (Exchange(std::move(request), reply, kReadReplyBuffer) != kDeviceIdReply) return -1;
    // Takes all of reply[6] and the top 3 bits of reply[5]: 0x12 and 0xE0 give 0x90 | 0x07 = 0x97.
    return (reply[6] << 3) | (reply[5] >> 5);
}

bool TPicBootLoader8Bit::GetBoardInfo(int32_t*, int32_t*) { return false; }

int TPicBootLoader8Bit::EraseFlash(int endAddress, int startAddress) {
    // Counts whole 64-byte blocks only: start 0x800 and end 0x8000 give 480 blocks, sent as 255
    // from 0x800 and then 225 from 0x47C0. An end at or below the start sends nothing and returns
    // 0.
    int blocks = (endAddress - startAddress) / kEraseBlockBytes;
    int address = startAddress;
    int result = 0;
    while (blocks > 0 && result >= 0) {
        const int n = std::min(blocks, kMaxEraseBlocks);
        std::vector<uint8_t> request = Command(kCmdEraseFlash, n, static_cast<uint32_t>(address));
        AppendCheckByte(request);
        uint8_t reply[kWriteReply];
        result = Exchange(std::move(request), reply, kWriteReply);
        blocks -= n;
        address += n * kEraseBlockBytes;
    }
    return result;
}

int TPicBootLoader8Bit::ProgramFlashBlock(int address, const uint8_t* image, int blocks) {
    // Family 18 with 2 blocks covers 128 image bytes; family 16 with 4 blocks covers 32.
    const int n = blocks * BlockSize();
    const uint8_t* data = image + address;
    // Erased flash already reads 0xFF; family 16 writes every block all the same.
    if (Family_m == 18 && std::all_of(data, data + n, [](uint8_t b) { return b == 0xFF; })) return 0;
    // Family 16 halves the offset, so image offset 0x100 is sent as 0x80.
    const uint32_t target = Family_m == 18 ? static_cast<uint32_t>(address) : static_cast<uint32_t>(address) >> 1;
    std::vector<uint8_t> request = Command(kCmdWriteFlash, blocks, target);
    request.insert(request.end(), data, data + n);
    AppendCheckByte(request);
    uint8_t reply[kWriteReply];
    return Exchange(std::move(request), reply, kWriteReply);
}

int TPicBootLoader8Bit::ProgramConfigBlock(int offset, const uint8_t* data, int count) {
    // Offset 5 goes out as 05 00 30, that is address 0x300005; offset and count keep their low
    // byte only.
    std::vector<uint8_t> request{kCmdWriteConfig, static_cast<uint8_t>(count), static_cast<uint8_t>(offset)};
    request.insert(request.end(), std::begin(kConfigAddressHigh), std::end(kConfigAddressHigh));
    request.insert(request.end(), data + offset, data + offset + count);
    AppendCheckByte(request);
    uint8_t reply[kWriteReply];
    return Exchange(std::move(request), reply, kWriteReply);
}

int TPicBootLoader8Bit::ProgramEepromBlock(int address, const uint8_t* data, int count) {
    // The address field keeps its low 16 bits, so 0x10020 is sent as 0x0020, while the data is
    // read from data + address in full.
    std::vector<uint8_t> request = Command(kCmdWriteEeprom, count, static_cast<uint32_t>(address) & 0xFFFF);
    request.insert(request.end(), data + address, data + address + count);
    AppendCheckByte(request);
    uint8_t reply[kWriteReply];
    return Exchange(std::move(request), reply, kWriteReply);
}

// Returns the request's 3 bytes as sent, or SendPacket's error; no reply is awaited.
int TPicBootLoader8Bit::ResetTarget() {
    // The target restarts at once and does not answer.
    return SendPacket(kResetRequest, sizeof kResetRequest);
}

}  // namespace bootloader
