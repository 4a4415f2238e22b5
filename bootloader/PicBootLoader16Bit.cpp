/*
 * Builds the commands for families 24, 25, 30 and 33 as a code, a count byte, a 4-byte
 * little-endian address, the payload and AppendCheckByte's byte, and hands each to Exchange, whose
 * result is the reply's byte count or a negative error. Image offsets are halved into target word
 * addresses. Each 4-byte instruction in the image goes out as its first 3 bytes.
 */
#include "PicBootLoader16Bit.h"

#include <algorithm>

#include "FamilyCommands.h"

namespace bootloader {

namespace {

constexpr int kAddressBytes = 4;
constexpr int kPageWords = 1024;
constexpr int kMaxErasePages = 32;
constexpr uint32_t kDeviceIdAddress = 0x00FF0000;
constexpr int kDeviceIdReply = 6;
// One block: 64 instructions of 3 bytes; the image holds each in 4 bytes,
// the fourth of which the target has no room for.
constexpr int kBlockImageBytes = 256;
constexpr int kBlockDataBytes = 192;
constexpr uint8_t kBoardInfoRequest[] = {kCmdBoardInfo, 0x02, 0xF2};
constexpr uint8_t kResetRequest[] = {kCmdReset, 0x00};

std::vector<uint8_t> Command(uint8_t code, int count, uint32_t address) {
    // The count keeps its low byte only; Command(kCmdRead, 2, 0x00FF0000) gives code, 02, 00 00 FF
    // 00.
    std::vector<uint8_t> request{code, static_cast<uint8_t>(count)};
    AppendLittleEndian(request, address, kAddressBytes);
    return request;
}

}  // namespace

bool TPicBootLoader16Bit::IsInBootMode() {
    uint8_t reply[kProbeReply];
    // Any reply length other than kProbeReply, error codes included, counts as not in boot mode.
    return Exchange({std::begin(kProbeRequest), std::end(kProbeRequest)}, reply, kProbeReply) == kProbeReply;
}

int TPicBootLoader16Bit::GetDeviceId() {
    std::vector<uint8_t> request = Command(kCmdRead, 2, kDeviceIdAddress);
    AppendCheckByte(request);
    uint8_t reply[kReadReplyBuffer];
    if (Exchange(std::move(request), reply, kReadReplyBuffer) != kDeviceIdReply) return -1;
    // Low byte first: reply[1] = 0x34 and reply[2] = 0x12 give 0x1234.
    return reply[1] + 256 * reply[2];
}

bool TPicBootLoader16Bit::GetBoardInfo(int32_t* first, int32_t* second) {
    uint8_t reply[kBoardInfoReply];
    if (Exchange({std::begin(kBoardInfoRequest), std::end(kBoardInfoRequest)}, reply, kBoardInfoReply) !=
        kBoardInfoReply)
        return false;
    *first = reply[2];
    *second = reply[3];
    return true;
}

int TPicBootLoader16Bit::EraseFlash(int endAddress, int) {
    // Erasing always begins at the start of flash.
    int pages = (endAddress / 2) / kPageWords;
    uint32_t address = 0;
    int result = 0;
    // Halving turns the image byte address into words, then whole pages are counted. endAddress
    // 88064 gives 43 pages, erased as 32 from address 0 and then 11 from 32768. A negative result
    // stops the loop and is returned; no pages at all returns 0.
    while (pages > 0 && result >= 0) {
        const int n = std::min(pages, kMaxErasePages);
        std::vector<uint8_t> request = Command(kCmdEraseFlash, n, address);
        AppendCheckByte(request);
        uint8_t reply[kWriteReply];
        result = Exchange(std::move(request), reply, kWriteReply);
        pages -= n;
        address += static_cast<uint32_t>(n * kPageWords);
    }
    return result;
}

int TPicBootLoader16Bit::ProgramFlashBlock(int address, const uint8_t* image, int blocks) {
    std::vector<uint8_t> request = Command(kCmdWriteFlash, blocks, static_cast<uint32_t>(address) >> 1);
    const size_t dataStart = request.size();
    const uint8_t* source = image + address;
    // Keeps 3 of every 4 image bytes: 2 blocks read 512 image bytes and send 384, and image offset
    // 0x400 goes out as word address 0x200.
    for (int i = 0; i < blocks * kBlockImageBytes; i += 4) request.insert(request.end(), source + i, source + i + 3);
    // A range that is all 0xFF once the fourth bytes are dropped is skipped and reports 0 without
    // contacting the target.
    if (std::all_of(request.begin() + dataStart, request.end(), [](uint8_t b) { return b == 0xFF; })) return 0;
    AppendCheckByte(request);
    uint8_t reply[kWriteReply];
    return Exchange(std::move(request), reply, kWriteReply);
}

int TPicBootLoader16Bit::ProgramConfigBlock(int, const uint8_t*, int) {
    // LastError then reads 0, so the -1 comes with no error code.
    ClearLastError();
    return -1;
}

int TPicBootLoader16Bit::ProgramEepromBlock(int, const uint8_t*, int) {
    ClearLastError();
    return -1;
}

int TPicBootLoader16Bit::ResetTarget() {
    uint8_t reply[kWriteReply];
    return Exchange({std::begin(kResetRequest), std::end(kResetRequest)}, reply, kWriteReply);
}

}  // namespace bootloader
