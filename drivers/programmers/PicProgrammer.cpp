/*
 * Programs a PIC target through the board's packet channel. The constructor looks up the device
 * and builds its memory image, Load fills that image from a file, and Start runs Sequence either
 * on the calling thread or on a worker. Sequence selects the target and erases it. It then writes
 * and verifies EEPROM and program memory and writes the configuration, each stage gated by its
 * image's HasData. Every request goes through Exchange, which appends a checksum and checks the
 * reply; progress and results reach the caller through the status callback, and Abort makes the
 * next Exchange return kAborted.
 */
#include "programmers/PicProgrammer.h"

#include <algorithm>
#include <cstdio>

#include "base/QtxDriver.h"
#include "link/VelPicComm.h"
#include "platform/Text.h"
#include "platform/Thread.h"

namespace calvex {

namespace {

constexpr int32_t kEepromBlock = 32;
constexpr int32_t kMaxPacketData = 128;    // blocks per packet x block size
constexpr int32_t kMaxShortBlock = 72;     // larger blocks go out in command-14 pieces
constexpr int32_t kPanelSize = 8192;
constexpr int32_t kPanelBytes = 8;
constexpr int32_t kReadBlock = 64;
constexpr int32_t kShortReply = 2;
constexpr int32_t kIdReply = 8;
constexpr int32_t kSumReply = 4;
constexpr int32_t kLongPieceReply = 3;
constexpr int32_t kReadHeader = 5;         // reply bytes before the data

enum Phase : uint8_t { kOnlyPiece = 0, kFirstPiece = 1, kMiddlePiece = 2, kLastPiece = 3 };

// Three bytes, low byte first, so 0x3FFFFE goes out as FE FF 3F and any bits above 24 are dropped.
void PutAddress(std::vector<uint8_t>& packet, int64_t address) {
    packet.push_back(static_cast<uint8_t>(address));
    packet.push_back(static_cast<uint8_t>(address >> 8));
    packet.push_back(static_cast<uint8_t>(address >> 16));
}

bool AllErased(const std::vector<uint8_t>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; });
}

// Replies to these commands begin with the command byte.
bool EchoesCommand(uint8_t command) {
    switch (command) {
    case PicProgrammer::kWriteProgram:
    case PicProgrammer::kErase:
    case PicProgrammer::kWriteEeprom:
    case PicProgrammer::kWriteConfig:
    case PicProgrammer::kSelect:
    case PicProgrammer::kWriteLong:
        return true;
    default:
        return false;
    }
}

// The sends of a request whose reply does not come. Every request but a
// long block's piece carries its absolute address and all its data, so a
// repeat puts the same bytes at the same place (the erase's repeat comes
// before any write). The target gathers a long block's pieces in turn: a
// piece sent again would be gathered twice and shift or overrun the block,
// so it goes out once and its lost reply fails the programming.
int TriesOf(uint8_t command) { return command == PicProgrammer::kWriteLong ? 1 : PicProgrammer::kTries; }

// Image byte `index`, 0xFF beyond the image.
uint8_t At(const PicImage& image, int64_t index) {
    return index >= 0 && index < static_cast<int64_t>(image.bytes.size()) ? image.bytes[index] : uint8_t{0xFF};
}

int32_t Load2Pic(int32_t loadResult) {
    switch (loadResult) {
    case PicMemory::kLoaded: return PicProgrammer::kOk;
    case PicMemory::kNotOpened: return PicProgrammer::kFileNotOpened;
    case PicMemory::kBadRecord: return PicProgrammer::kBadRecord;
    case PicMemory::kNoEndRecord: return PicProgrammer::kNoEndRecord;
    case PicMemory::kOutsideDevice: return PicProgrammer::kOutsideDevice;
    default: return PicProgrammer::kNoDevice;
    }
}

}  // namespace

PicProgrammer::PicProgrammer(std::string_view deviceName, TVelPicComm* channel, uint8_t flag, int32_t progMode,
                             bool* ok, uint8_t verifyMode, int32_t port, void* context, TPicStatusCallback callback)
    : PicProgrammer(deviceName, channel, flag, progMode, ok, verifyMode, port, context, callback, std::string()) {}

PicProgrammer::PicProgrammer(std::string_view deviceName, TVelPicComm* channel, uint8_t flag, int32_t progMode,
                             bool* ok, uint8_t verifyMode, int32_t port, void* context, TPicStatusCallback callback,
                             std::string keyFiller)
    : channel_(channel),
      callback_(callback),
      port_(port),
      verifyMode_(verifyMode),
      progMode_(progMode),
      flag_(flag),
      context_(context) {
    // An unknown device name leaves image_ null, and Load, ReadDeviceId and Start then return
    // kNoDevice.
    bool known = false;
    image_ = keyFiller.empty() ? std::make_unique<PicMemory>(deviceName, &known)
                               : std::make_unique<PicMemory>(deviceName, &known, std::move(keyFiller));
    if (!known) image_.reset();
    if (ok) *ok = known;
    if (known) ApplyTimeout();
}

PicProgrammer::~PicProgrammer() {
    // A running worker is stopped through Abort and joined before the members it uses are
    // destroyed.
    if (worker_.joinable()) {
        Abort();
        worker_.join();
    }
}

// Several programmers share the board's channel: each sets its own time-out
// whenever it talks. The target answers through the board, so the board's
// wait cap bounds it too.
void PicProgrammer::ApplyTimeout() {
    if (!channel_ || !image_) return;
    // Only family 16 with programming variant 2 gets the long time-out; whichever time-out is
    // chosen is capped by the board's wait limit.
    const bool slow = image_->GetFamily() == 16 && image_->GetProgVariant() == 2;
    const uint32_t timeoutMs = slow ? kLongTimeoutMs : kNormalTimeoutMs;
    channel_->SetTimeout(static_cast<int>(std::min(timeoutMs, BoardWaitCapMs())));
}

void PicProgrammer::Abort() {
    aborted_.store(true);
    if (channel_) channel_->Abort();
}

int32_t PicProgrammer::Load(const std::string& fileName, std::u16string_view key) {
    if (!image_) return kNoDevice;
    const int32_t result = Load2Pic(image_->Load(fileName, key));
    line_ = image_->GetLine();
    return result;
}

bool PicProgrammer::SixteenBit() const {
    const int32_t family = image_->GetFamily();
    // Families 24, 25 and 33 count as 16-bit; ProgramFlash, VerifyBySums and ProgramConfig lay out
    // their bytes differently for them.
    return family == 24 || family == 25 || family == 33;
}

void PicProgrammer::Progress(const char* text, int64_t done, int64_t total) {
    // Capped at 99 so a stage never shows as complete, and a zero total shows 0: 150 of 200 gives
    // 75.
    const int32_t percent = total > 0 ? static_cast<int32_t>(std::min<int64_t>(99, done * 100 / total)) : 0;
    if (callback_) callback_(port_, platform::ToUtf16(text), percent, 0, 0, context_);
}

int32_t PicProgrammer::Fail(const char* text, int32_t code) {
    // Reports the text with the error flag set and the code as the result, and returns the code so
    // the caller can pass it on.
    if (callback_) callback_(port_, platform::ToUtf16(text), 0, 1, code, context_);
    return code;
}

int32_t PicProgrammer::Exchange(std::vector<uint8_t> request, int32_t replyLength, std::vector<uint8_t>* reply) {
    if (aborted_.load()) return kAborted;
    if (!channel_) return kNoReply;
    // The checksum byte makes the request's bytes sum to 0 modulo 256: bytes 0x10 and 0x20 get
    // 0xD0, and when the sum is already a multiple of 256, 0x100 truncates to 0.
    unsigned sum = 0;
    for (uint8_t b : request) sum += b;
    request.push_back(static_cast<uint8_t>(0x100 - sum % 256));
    const uint8_t command = request[0];
    const int32_t length = static_cast<int32_t>(request.size());
    // The reply is read back from this same buffer, so it is grown to the receive size while
    // `length` still sends only the request.
    request.resize(std::max<size_t>(request.size(), TVelPicComm::kRxBufferSize));
    const int32_t got = channel_->SendGetPacket(request.data(), length, TriesOf(command), TVelPicComm::kRxBufferSize);
    if (aborted_.load()) return kAborted;
    // A negative count is the channel's own error and passes through unchanged.
    if (got < 0) return got;
    // A reply of any other length is kBadReply, as is one that should start with the command byte
    // and does not.
    if (got != replyLength || (EchoesCommand(command) && request[0] != command)) return kBadReply;
    if (reply) reply->assign(request.begin(), request.begin() + got);
    return got;
}

void PicProgrammer::SendEnd() {
    if (!channel_) return;
    const uint8_t end[] = {kEndProgramming, 0, 0xF8};
    channel_->SendPacket(end, sizeof end);
}

int32_t PicProgrammer::Select() {
    const PicMemory& m = *image_;
    // The low bits come from the programming variant; 0x02 is added in programming mode 1, and
    // 0x10 when flag_ is nonzero.
    uint8_t flags = static_cast<uint8_t>(m.GetProgVariant());
    if (progMode_ == 1) flags |= 0x02;
    if (flag_ != 0) flags |= 0x10;
    const std::vector<uint8_t> packet = {kSelect,
                                         static_cast<uint8_t>(port_),
                                         static_cast<uint8_t>(std::string_view(m.GetMemoryType()) == "OTP"),
                                         static_cast<uint8_t>(m.GetFamily()),
                                         static_cast<uint8_t>(m.GetWriteBlockSize()),
                                         flags,
                                         m.GetFlag(0),
                                         m.GetFlag(1),
                                         m.GetFlag(2),
                                         m.GetFlag(3),
                                         static_cast<uint8_t>(m.GetExtraFlag()),
                                         supply_,
                                         static_cast<uint8_t>(m.GetProgVoltage()),
                                         0};
    // Only the reply's length and echo are checked; its bytes are not used.
    const int32_t r = Exchange(packet, kShortReply);
    return r < 0 ? r : kOk;
}

int32_t PicProgrammer::ReadDeviceId(int32_t* expected, int32_t* read, int32_t* revision) {
    if (!image_) return kNoDevice;
    const int32_t family = image_->GetFamily();
    if (family != 16 && family != 18 && !SixteenBit()) return kAborted;
    ApplyTimeout();
    if (const int32_t r = Select(); r != kOk) return Fail("selecting the programmer", r);
    std::vector<uint8_t> request;
    // Each family reads its ID from its own place: family 18 through a program-memory read at
    // 0x3FFFFE, family 16 at 0x2006, and the 16-bit families at 0xFF0000 with a count byte of 3.
    if (family == 18) {
        request = {kReadProgram, 2};
        PutAddress(request, 0x3FFFFE);
    } else if (family == 16) {
        request = {kReadId, 2};
        PutAddress(request, 0x2006);
    } else {
        request = {kReadId, 3};
        PutAddress(request, 0xFF0000);
    }
    std::vector<uint8_t> reply;
    const int32_t r = Exchange(request, kIdReply, &reply);
    if (r == kAborted) return Fail("reading Device ID", kAborted);
    // Any error other than an abort is reported as kBadReply.
    if (r < 0) return Fail("reading Device ID", kBadReply);
    // Bytes 5 and 6 form a little-endian word that is split at the revision bits: with 5 bits,
    // 0x1234 gives revision 0x14 and ID 0x91.
    const int32_t word = reply[6] * 256 + reply[5];
    const int32_t bits = image_->GetRevisionBits();
    if (revision) *revision = word & ((1 << bits) - 1);
    if (read) *read = word >> bits;
    if (expected) *expected = image_->GetDeviceId();
    return kOk;
}

int32_t PicProgrammer::Start(bool threaded) {
    if (!image_) return kNoDevice;
    if (!threaded) return Sequence();
    // Any earlier worker is joined first, because assigning to a std::thread that is still
    // joinable would call std::terminate.
    if (worker_.joinable()) worker_.join();
    worker_ = std::thread([this] {
        platform::SetThreadName("PIC Programmer");
        Sequence();
    });
    // In threaded mode the outcome reaches the caller only through the callback.
    return kOk;
}

int32_t PicProgrammer::Sequence() {
    ApplyTimeout();
    if (const int32_t r = Select(); r != kOk) return Fail("selecting the programmer", r);
    // An end-of-programming packet goes out right after the select and before the erase, and no
    // reply to it is read.
    SendEnd();
    // From the erase on, every way out ends programming first.
    const auto failed = [this](const char* text, int32_t code) {
        SendEnd();
        return Fail(text, code);
    };
    Progress("Erasing Flash", 0, 1);
    // The erase runs even when none of the stages below is wanted.
    if (const int32_t r = Exchange({kErase, 0, 0, 0, 0}, kShortReply); r < 0) return failed("erasing Flash", r);
    using Step = int32_t (PicProgrammer::*)();
    struct Stage {
        bool wanted;
        Step run;
    };
    // The stages run in this order: EEPROM and program memory are written, then both are verified,
    // and configuration is written last. Program memory is verified by block sums when verifyMode_
    // is 0 and by reading it back otherwise.
    const Stage stages[] = {
        {image_->eeprom.HasData(), &PicProgrammer::ProgramEeprom},
        {image_->program.HasData(), &PicProgrammer::ProgramFlash},
        {image_->eeprom.HasData(), &PicProgrammer::VerifyEeprom},
        {image_->program.HasData(), verifyMode_ == 0 ? &PicProgrammer::VerifyBySums : &PicProgrammer::VerifyByReading},
        {image_->config.HasData(), &PicProgrammer::ProgramConfig},
    };
    for (const Stage& stage : stages) {
        if (!stage.wanted) continue;
        // Each stage reports its own failure through Fail, so only the end packet is added here.
        if (const int32_t r = (this->*stage.run)(); r != kOk) {
            SendEnd();
            return r;
        }
    }
    SendEnd();
    // Success is reported in the same shape as Fail's reports, with kOk as the code.
    if (callback_) callback_(port_, u"Programming", 0, 1, kOk, context_);
    return kOk;
}

int32_t PicProgrammer::ProgramEeprom() {
    const PicImage& eeprom = image_->eeprom;
    // The range is widened to whole 32-byte blocks: first 5 and last 40 give blocks at 0 and 32,
    // and At pads bytes beyond the image with 0xFF.
    const int32_t first = eeprom.first / kEepromBlock * kEepromBlock;
    const int32_t end = (eeprom.last / kEepromBlock + 1) * kEepromBlock;
    for (int32_t a = first; a < end; a += kEepromBlock) {
        Progress("Programming Eeprom Memory", a - first, end - first);
        // The address is two bytes, low byte first, followed by a zero byte before the data.
        std::vector<uint8_t> packet = {kWriteEeprom, kEepromBlock, static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8), 0};
        for (int32_t i = 0; i < kEepromBlock; ++i) packet.push_back(At(eeprom, a + i));
        if (const int32_t r = Exchange(packet, kShortReply); r < 0) return Fail("programming Eeprom Memory", r);
    }
    return kOk;
}

int32_t PicProgrammer::ProgramFlash() {
    const int32_t family = image_->GetFamily();
    const int32_t b = image_->GetWriteBlockSize();
    // Family 18 in programming mode 1 writes by panels instead.
    if (family == 18 && progMode_ == 1) return ProgramPanels();
    if (family == 18 && progMode_ != 0 && progMode_ != 2 && progMode_ != 3) {
        char text[96];
        std::snprintf(text, sizeof text, "Internal Error: ProgMode = %d , %s, %d", progMode_, image_->GetMemoryType(), b);
        return Fail(text, kAborted);
    }
    // A packet holds blocksPerPacket_ blocks (at least one) unless that would exceed 128 data
    // bytes: two 64-byte blocks fit, but with 72-byte blocks only one does.
    int32_t perPacket = blocksPerPacket_ * b > kMaxPacketData ? 1 : std::max(1, blocksPerPacket_);
    // A block of a 16-bit family covers four image bytes per three sent.
    const bool sixteen = SixteenBit();
    // A 96-byte block of a 16-bit family spans 128 image bytes, because the fourth byte of each
    // group of four is not sent.
    const int64_t block = sixteen ? int64_t{b} * 4 / 3 : b;
    const PicImage& program = image_->program;
    const int64_t size = image_->GetProgramSize();
    const int64_t start = program.first / block * block;
    // Start is rounded down and end rounded up to whole blocks, with end capped at the program
    // size: first 0x130 and last 0x1F0 with 64-byte blocks give 0x100 to 0x200.
    const int64_t end = std::min(size, (program.last / block + 1) * block);
    for (int64_t a = start; a < end; a += perPacket * block) {
        Progress("Programming Flash Memory", a - start, end - start);
        const int64_t stop = std::min(end, a + perPacket * block);
        // The block count rounds up, so a short last stretch still counts as one block.
        const auto blocks = static_cast<int32_t>((stop - a + block - 1) / block);
        std::vector<uint8_t> data;
        for (int64_t i = a; i < stop; ++i)
            if (!sixteen || (i & 3) != 3) data.push_back(program.bytes[i]);
        // An all-0xFF packet is skipped only for blocks of at most 72 bytes or for family 25; long
        // blocks of other families are sent even when erased.
        if (AllErased(data) && (b <= kMaxShortBlock || family == 25)) continue;
        if (const int32_t r = WriteProgramPacket(a, data, blocks); r < 0) return Fail("programming Flash Memory", r);
    }
    return kOk;
}

int32_t PicProgrammer::WriteProgramPacket(int64_t address, const std::vector<uint8_t>& data, int32_t blocks) {
    if (image_->GetWriteBlockSize() <= kMaxShortBlock) {
        std::vector<uint8_t> packet = {kWriteProgram, static_cast<uint8_t>(blocks)};
        PutAddress(packet, address);
        packet.insert(packet.end(), data.begin(), data.end());
        return Exchange(packet, kShortReply);
    }
    // Larger blocks go out in 72-byte pieces tagged first, middle, last or only, each carrying the
    // block's start address and its own length: 200 bytes become pieces of 72, 72 and 56.
    const size_t pieces = (data.size() + kMaxShortBlock - 1) / kMaxShortBlock;
    for (size_t p = 0; p < pieces; ++p) {
        const uint8_t phase = pieces == 1 ? kOnlyPiece : p == 0 ? kFirstPiece : p + 1 == pieces ? kLastPiece : kMiddlePiece;
        const size_t from = p * kMaxShortBlock;
        const size_t length = std::min<size_t>(kMaxShortBlock, data.size() - from);
        std::vector<uint8_t> packet = {kWriteLong, phase, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
        PutAddress(packet, address);
        packet.insert(packet.end(), data.begin() + from, data.begin() + from + length);
        if (const int32_t r = Exchange(packet, kLongPieceReply); r < 0) return r;
    }
    return kOk;
}

// Eight bytes of every 8 KiB panel per packet; bytes beyond the image are
// erased ones.
int32_t PicProgrammer::ProgramPanels() {
    const int32_t b = image_->GetWriteBlockSize();
    // Panels covers the program size in 8 KiB steps plus one more; steps is the number of write
    // blocks in a panel, 1024 for 8-byte blocks.
    const int32_t panels = image_->GetProgramSize() / kPanelSize + 1;
    const int32_t steps = kPanelSize / b;
    for (int32_t s = 0; s < steps; ++s) {
        const int64_t address = int64_t{s} * b;
        Progress("Programming Flash Memory (Panel Mode)", s, steps);
        // Each packet carries the same offset taken from every panel: eight bytes from the
        // address, eight from address+8192, and so on.
        std::vector<uint8_t> packet = {kWriteProgram, static_cast<uint8_t>(panels)};
        PutAddress(packet, address);
        for (int32_t p = 0; p < panels; ++p)
            for (int32_t i = 0; i < kPanelBytes; ++i) packet.push_back(At(image_->program, address + int64_t{kPanelSize} * p + i));
        if (const int32_t r = Exchange(packet, kShortReply); r < 0) return Fail("programming Flash Memory", r);
    }
    return kOk;
}

int32_t PicProgrammer::VerifyEeprom() {
    const PicImage& eeprom = image_->eeprom;
    const int32_t first = eeprom.first / kEepromBlock * kEepromBlock;
    const int32_t end = (eeprom.last / kEepromBlock + 1) * kEepromBlock;
    for (int32_t a = first; a < end; a += kEepromBlock) {
        Progress("Verifying Eeprom Memory", a - first, end - first);
        std::vector<uint8_t> request = {kReadEeprom, kEepromBlock};
        PutAddress(request, a);
        std::vector<uint8_t> reply;
        // The reply holds five header bytes, the 32 data bytes and one more byte.
        const int32_t r = Exchange(request, kReadHeader + kEepromBlock + 1, &reply);
        if (r < 0) return Fail("verifying Eeprom Memory", r == kBadReply ? kBadReply : r);
        // Bytes past the EEPROM image are not compared, so a short last block checks only the
        // bytes that exist.
        for (int32_t i = 0; i < kEepromBlock && a + i < static_cast<int32_t>(eeprom.bytes.size()); ++i) {
            const uint8_t expected = eeprom.bytes[a + i];
            const uint8_t actual = reply[kReadHeader + i];
            if (expected == actual) continue;
            char text[96];
            std::snprintf(text, sizeof text, "Verify failed (Type=EEPROM, Addr=%04Xh: Exp=%02Xh, Actual=%02Xh)", a + i,
                          expected, actual);
            return Fail(text, kVerifyFailed);
        }
    }
    return kOk;
}

int32_t PicProgrammer::VerifyBySums() {
    const PicImage& program = image_->program;
    const int32_t family = image_->GetFamily();
    // A block is a sixteenth of program memory, kept between 128 and 1024 bytes: a 32 KiB program
    // gives 1024.
    const int32_t block = std::clamp(image_->GetProgramSize() / 16, 128, 1024);
    for (int64_t a = program.first; a <= program.last; a += block) {
        Progress("Verifying Flash Memory", a - program.first, program.last - program.first + 1);
        const int64_t last = std::min<int64_t>(program.last, a + block - 1);
        unsigned sum = 0;
        bool counted = false;  // a 16-bit family's block of erased words is skipped
        for (int64_t i = a; i <= last; ++i) {
            const uint8_t v = program.bytes[i];
            // Family 16 sums odd bytes on their low six bits; 16-bit families skip the fourth byte
            // of each four and weight the second byte by 256, and a block that is all 0xFF there
            // is not checked.
            if (family == 16) {
                sum += i % 2 == 0 ? v : (v & 0x3F);
            } else if (family == 18) {
                sum += v;
            } else if ((i & 3) != 3) {
                sum += (i & 3) == 1 ? v * 256u : v;
                counted = counted || v != 0xFF;
            }
        }
        if (SixteenBit() && !counted) continue;
        std::vector<uint8_t> request = {kBlockSum, 1};
        // The request gives the length and then the start, each as three bytes; bytes 1 and 2 of
        // the reply hold a 16-bit sum that is compared with ours modulo 65536.
        PutAddress(request, last - a + 1);
        PutAddress(request, a);
        std::vector<uint8_t> reply;
        if (const int32_t r = Exchange(request, kSumReply, &reply); r < 0) return Fail("verifying Flash Memory", r);
        const unsigned expected = sum % 65536;
        const unsigned actual = reply[1] | reply[2] << 8;
        if (expected == actual) continue;
        char text[112];
        std::snprintf(text, sizeof text, "Verify on checksum failed (Block=%04Xh..%04Xh: Exp=%04Xh, Actual=%04Xh)",
                      static_cast<unsigned>(a), static_cast<unsigned>(last), expected, actual);
        return Fail(text, kVerifyFailed);
    }
    return kOk;
}

// Bytes beyond the image are not compared.
int32_t PicProgrammer::VerifyByReading() {
    const PicImage& program = image_->program;
    const int32_t family = image_->GetFamily();
    // Reads 64-byte blocks from first to last: first 0 and last 130 give three reads.
    const int64_t blocks = (program.last - program.first) / kReadBlock + 1;
    for (int64_t k = 0; k < blocks; ++k) {
        const int64_t a = program.first + k * kReadBlock;
        Progress("Verifying Flash Memory", k, blocks);
        std::vector<uint8_t> request = {kReadProgram, kReadBlock};
        PutAddress(request, a);
        std::vector<uint8_t> reply;
        if (const int32_t r = Exchange(request, kReadHeader + kReadBlock + 1, &reply); r < 0)
            return Fail("verifying Flash Memory", r);
        for (int32_t i = 0; i < kReadBlock && a + i < static_cast<int64_t>(program.bytes.size()); ++i) {
            const int64_t index = a + i;
            uint8_t expected = program.bytes[index];
            // Odd bytes of family 16 are compared on their low six bits, as VerifyBySums counts
            // them.
            if (family == 16 && index % 2 == 1) expected &= 0x3F;
            const uint8_t actual = reply[kReadHeader + i];
            if (expected == actual) continue;
            char text[112];
            std::snprintf(text, sizeof text, "Verify failed (Type=<%s>, Addr=%04Xh: Exp=%02Xh, Actual=%02Xh",
                          image_->GetMemoryType(), static_cast<unsigned>(index), expected, actual);
            return Fail(text, kVerifyFailed);
        }
    }
    return kOk;
}

int32_t PicProgrammer::ProgramConfig() {
    const PicImage& config = image_->config;
    const int32_t span = config.last - config.first + 1;
    // Steps are 48 bytes for 16-bit families and 16 bytes otherwise, never more than the span, so
    // a 14-byte span goes out in one packet.
    const int32_t step = std::min(SixteenBit() ? 48 : 16, span);
    const int32_t steps = (config.last - config.first) / step + 1;
    for (int32_t s = 0; s < steps; ++s) {
        const int32_t index = config.first + s * step;
        Progress("Programming Config Word(s)", s, steps);
        int64_t address = int64_t{image_->GetConfigAddress()} + index;
        // For 16-bit families the byte address is halved before it is sent.
        if (SixteenBit()) address /= 2;
        // The last packet is cut to the bytes that remain in the image.
        const int32_t count = std::min<int32_t>(step, static_cast<int32_t>(config.bytes.size()) - index);
        std::vector<uint8_t> packet = {kWriteConfig, static_cast<uint8_t>(count)};
        PutAddress(packet, address);
        for (int32_t i = 0; i < count; ++i) packet.push_back(config.bytes[index + i]);
        if (const int32_t r = Exchange(packet, kShortReply); r < 0) return Fail("programming Config Word(s)", r);
    }
    return kOk;
}

}  // namespace calvex
