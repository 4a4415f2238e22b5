/*
 * Drives an LPC2000 part's serial boot loader to put an Intel HEX image into its flash. Program
 * reads the file first. Connect then resets the part into the loader, synchronises, sends the
 * crystal frequency, turns echo off, reads the loader version, checks the part ID and unlocks.
 * Erase clears every sector, and each RAM-block-sized piece of flash that holds image data is
 * uuencoded into the part's RAM with running checksums, then prepared and copied to flash. The
 * selected table row sets the block size and sector layout, and from the erase on every failure
 * sets the part running.
 */
#include "programmers/Lpc21xxProgrammer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "base/QtxDriver.h"
#include "platform/Text.h"
#include "programmers/HexFileReader.h"
#include "programmers/ProgrammerStrings.h"

namespace calvex {

namespace {

// Each row holds the name, the flash size in KiB, the ID the part answers to "J", the bytes per
// RAM transfer, the sector count and the layout number; the sector count walked through the layout
// ends at the flash size, e.g. 27 sectors of layout 3 end at 500 KiB.
constexpr TLpcPart kParts[] = {
    {"LPC2104", 120, 4293984018u, 8192, 15, 1}, {"LPC2105", 120, 4293984034u, 8192, 15, 1},
    {"LPC2106", 120, 4293984050u, 8192, 15, 1}, {"LPC2114", 120, 16908050, 8192, 15, 1},
    {"LPC2119", 120, 33685266, 8192, 15, 1},    {"LPC2124", 120, 16908051, 8192, 15, 1},
    {"LPC2129", 248, 33685267, 8192, 17, 2},    {"LPC2131", 32, 196353, 4096, 8, 3},
    {"LPC2132", 64, 196369, 4096, 9, 3},        {"LPC2134", 128, 196370, 4096, 11, 3},
    {"LPC2136", 256, 196387, 4096, 15, 3},      {"LPC2138", 500, 196389, 4096, 27, 3},
    {"LPC2141", 32, 67305217, 4096, 8, 3},      {"LPC2142", 64, 67305233, 4096, 9, 3},
    {"LPC2144", 128, 67305234, 4096, 11, 3},    {"LPC2146", 256, 67305251, 4096, 15, 3},
    {"LPC2148", 500, 67305253, 4096, 27, 3},    {"LPC2194", 248, 50462483, 8192, 17, 2},
    {"LPC2212", 248, 67239698, 8192, 17, 2},    {"LPC2214", 248, 100794131, 8192, 17, 2},
    {"LPC2292", 248, 67239699, 8192, 17, 2},    {"LPC2294", 248, 84016915, 8192, 17, 2},
    {"LPC2103", 32, 327441, 4096, 8, 3},        {"LPC2364", 128, 100924162, 4096, 11, 3},
    {"LPC2366", 256, 100924195, 4096, 15, 3},   {"LPC2368", 500, 100924197, 4096, 27, 3},
    {"LPC2378", 500, 117702437, 4096, 27, 3},   {"LPC2468", 500, 100925237, 4096, 27, 3},
};

// A run of equal sectors in a layout.
struct SectorRun {
    int32_t count;
    uint32_t size;
};
constexpr uint32_t k4K = 0x1000, k8K = 0x2000, k32K = 0x8000, k64K = 0x10000;
// The three layouts add up to 120, 248 and 500 KiB: 15×8, then 8×8+2×64+7×8, then 8×4+14×32+5×4.
constexpr SectorRun kLayout1[] = {{15, k8K}};
constexpr SectorRun kLayout2[] = {{8, k8K}, {2, k64K}, {7, k8K}};
constexpr SectorRun kLayout3[] = {{8, k4K}, {14, k32K}, {5, k4K}};

std::span<const SectorRun> Layout(int32_t layout) {
    switch (layout) {
    case 1: return kLayout1;
    case 2: return kLayout2;
    // Any layout number other than 1 or 2 is read as layout 3.
    default: return kLayout3;
    }
}

constexpr int32_t kVectorWords = 8;
constexpr int32_t kVectorChecksumWord = 5;  // the word at 0x14
constexpr uint32_t kConnectPauseMs = 200;
constexpr uint32_t kSyncPauseMs = 1000;
constexpr uint32_t kEchoOffPauseMs = 50;
constexpr uint32_t kLinePauseMs = 1;
constexpr uint32_t kResetPulseMs = 10;
constexpr size_t kSyncLineLength = 12;

std::string Printf(const char* format, auto... args) {
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Uuencoding's characters: 0 becomes a backtick rather than a space, and every other value adds
// 32, so a count of 45 becomes 'M'.
char UuChar(uint32_t sixBits) { return sixBits == 0 ? '`' : static_cast<char>(sixBits + 32); }

// The eight exception vectors must sum to 0: the word at 0x14 makes them.
void FixVectors(std::vector<uint8_t>& block) {
    if (block.size() < kVectorWords * 4) return;
    uint32_t sum = 0;
    for (int w = 0; w < kVectorWords; ++w) {
        if (w == kVectorChecksumWord) continue;
        uint32_t word;
        std::memcpy(&word, &block[w * 4], 4);
        sum += word;
    }
    // Unsigned wrap makes the eight words sum to 0 modulo 2^32: if the other seven add up to 0x10,
    // the word at 0x14 becomes 0xFFFFFFF0, stored low byte first.
    const uint32_t fix = 0u - sum;
    for (int i = 0; i < 4; ++i) block[kVectorChecksumWord * 4 + i] = static_cast<uint8_t>(fix >> (8 * i));
}

}  // namespace

TLPC21xxProgrammer::TLPC21xxProgrammer(int32_t word, TQtxDriver* driver, int32_t uartChannel, TOutputBit reset,
                                       TOutputBit boot, int32_t crystal)
    : TBootModeProgrammer(word, driver, uartChannel, reset, boot), crystalKhz_(crystal) {
    // A value this large can only be in Hz, so 12000000 becomes 12000 kHz.
    if (crystal > 900000) {
        Log(ProgrammerStrings().Text16(ProgrammerText::kFrequencyInKhz), VelLogFailure);
        crystalKhz_ = crystal / 1000;
    }
}

const TLpcPart* TLPC21xxProgrammer::FindPart(std::string_view name) {
    for (const TLpcPart& part : kParts)
        if (name == part.name) return &part;
    return nullptr;
}

int32_t TLPC21xxProgrammer::SelectPart(std::string_view name) {
    const TLpcPart* part = FindPart(name);
    if (!part) return kHwUnknownDevice;
    // Keeps the row's index for Part(); while it is still -1, Connect and Program refuse to run.
    partIndex_ = static_cast<int32_t>(part - kParts);
    return kHwOk;
}

const TLpcPart& TLPC21xxProgrammer::Part() const { return kParts[partIndex_]; }

// Adds whole runs until `sector` sectors are counted: in layout 2, sector 9 starts after eight 8
// KiB sectors and one 64 KiB sector, at 0x20000. Passing the sector count gives the flash end.
uint32_t TLPC21xxProgrammer::SectorStart(int32_t layout, int32_t sector) {
    uint32_t start = 0;
    for (const SectorRun& run : Layout(layout)) {
        const int32_t here = std::min(sector, run.count);
        start += static_cast<uint32_t>(here) * run.size;
        sector -= here;
        if (sector == 0) break;
    }
    return start;
}

uint32_t TLPC21xxProgrammer::SectorSize(int32_t layout, int32_t sector) {
    for (const SectorRun& run : Layout(layout)) {
        if (sector < run.count) return run.size;
        sector -= run.count;
    }
    // A sector past the layout has size 0.
    return 0;
}

// The first character encodes the byte count, then every three bytes become four characters, and a
// short last group is padded with zeros: bytes 01 02 03 give "`0(#".
std::string TLPC21xxProgrammer::EncodeLine(const uint8_t* bytes, int32_t count) {
    std::string line(1, UuChar(static_cast<uint32_t>(count)));
    for (int32_t i = 0; i < count; i += 3) {
        uint32_t group = 0;
        for (int32_t k = 0; k < 3; ++k) group = group << 8 | (i + k < count ? bytes[i + k] : 0u);
        for (int shift = 18; shift >= 0; shift -= 6) line += UuChar(group >> shift & 0x3F);
    }
    return line + "\n";
}

void TLPC21xxProgrammer::Log(const std::u16string& text, VelLogKind kind) { driver_->LogLine(text, kind, 0); }

int32_t TLPC21xxProgrammer::Connect() {
    if (partIndex_ < 0) return kHwUnknownDevice;
    // Both outputs go to 1; after a pause the reset output returns to 0 while the boot output
    // stays at 1, and a second pause comes before the first "?".
    if (const int32_t r = SetOutput(reset_, 1); r != kHwOk) return r;
    if (const int32_t r = SetOutput(boot_, 1); r != kHwOk) return r;
    if (const int32_t r = Wait(kConnectPauseMs); r != kHwOk) return r;
    if (const int32_t r = SetOutput(reset_, 0); r != kHwOk) return r;
    if (const int32_t r = Wait(kConnectPauseMs); r != kHwOk) return r;
    std::string line;
    Flush();
    // A device outside its boot loader stays silent or answers something else.
    const auto synchronise = [&](std::string_view text) -> int32_t {
        if (const int32_t r = Send(text); r != kHwOk) return r;
        const int32_t r = ReadLine(&line);
        if (r == kHwAborted) return r;
        // Any read failure, or a line shorter than 12 characters (the length of "Synchronized"),
        // counts as not in boot mode; only an abort keeps its own code.
        return r != kHwOk || line.size() < kSyncLineLength ? kHwNotInBootMode : kHwOk;
    };
    if (const int32_t r = synchronise("?\r\n"); r != kHwOk) return r;
    if (const int32_t r = Wait(kSyncPauseMs); r != kHwOk) return r;
    // The echo of the sent line is read here and only its length is checked; the "OK" after it is
    // compared exactly.
    if (const int32_t r = synchronise("Synchronized\r\n"); r != kHwOk) return r;
    if (const int32_t r = ExpectLine("OK"); r != kHwOk) return r;
    if (const int32_t r = Wait(kSyncPauseMs); r != kHwOk) return r;
    const std::string crystal = std::to_string(crystalKhz_);
    if (const int32_t r = Send(crystal + "\r\n"); r != kHwOk) return r;
    // With echo still on, the frequency comes back first and then "OK".
    if (const int32_t r = ExpectLine(crystal); r != kHwOk) return r;
    if (const int32_t r = ExpectLine("OK"); r != kHwOk) return r;
    if (const int32_t r = Send("A 0\r\n"); r != kHwOk) return r;
    if (const int32_t r = Wait(kEchoOffPauseMs); r != kHwOk) return r;
    Flush();
    std::string minor, major;
    if (const int32_t r = Send("K\r\n"); r != kHwOk) return r;
    if (const int32_t r = ExpectLine("0"); r != kHwOk) return r;
    // The version arrives as a minor part read with room for two bytes and a major part with room
    // for one.
    if (const int32_t r = ReadLine(&minor, kLineTimeoutMs, 2); r != kHwOk) return r;
    if (const int32_t r = ReadLine(&major, kLineTimeoutMs, 1); r != kHwOk) return r;
    Log(platform::ToUtf16("Bootloader version = " + major + "." + minor));
    if (const int32_t r = Send("J\r\n"); r != kHwOk) return r;
    if (const int32_t r = ExpectLine("0"); r != kHwOk) return r;
    // The "0" answer to "J" is followed by the ID line that CheckPartId reads.
    if (const int32_t r = CheckPartId(); r != kHwOk) return r;
    if (const int32_t r = Send("U 45006\r\n"); r != kHwOk) return r;
    return ExpectLine("0");
}

int32_t TLPC21xxProgrammer::CheckPartId() {
    std::string line;
    if (const int32_t r = ReadLine(&line); r != kHwOk) return r;
    uint64_t id = 0;
    // Allowing at most ten digits keeps stoull from overflowing, and an empty or non-numeric line
    // is never parsed, so its id stays 0.
    const bool number = !line.empty() && line.size() <= 10 &&
                        std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number) id = std::stoull(line);
    if (number && id == Part().partId) {
        driver_->ReportProgress(ProgrammerStrings().Text16(ProgrammerText::kCheckingDeviceId), 0, false);
        return kHwOk;
    }
    const TLpcPart* other = nullptr;
    // Searches for another row with the reported ID so the message can name it; when several rows
    // match, the last one wins.
    for (const TLpcPart& part : kParts)
        if (number && part.partId == id) other = &part;
    if (other)
        Log(ProgrammerStrings().Format16(ProgrammerText::kInvalidTargetName, Part().name, other->name), VelLogFailure);
    else
        Log(ProgrammerStrings().Format16(ProgrammerText::kInvalidTargetId, Part().name, static_cast<int32_t>(id)),
            VelLogFailure);
    return kHwUnknownDevice;
}

int32_t TLPC21xxProgrammer::ResetAndRun() {
    // The device is left running even after an abort.
    driver_->SetDigital(boot_.group, boot_.bit, boot_.bit, 0, true);
    driver_->SetDigital(reset_.group, reset_.bit, reset_.bit, 1, true);
    platform::Event pulse;
    pulse.Wait(kResetPulseMs);
    return driver_->SetDigital(reset_.group, reset_.bit, reset_.bit, 0, true);
}

// Logs the message if there is one, sets the part running and drops the image, so the next Program
// reads the file again.
int32_t TLPC21xxProgrammer::Fail(int32_t code, const std::u16string& message) {
    if (!message.empty()) Log(message, VelLogFailure);
    ResetAndRun();
    image_.reset();
    return code;
}

int32_t TLPC21xxProgrammer::Erase() {
    const int32_t last = Part().sectors - 1;
    Log(u"Erasing");
    // Prepare and erase both cover sectors 0 to sectors-1, and each must be answered "0": for 27
    // sectors the commands are "P 0 26" and then "E 0 26".
    int32_t r = Send(Printf("P %d %d\r\n", 0, last));
    if (r == kHwOk) r = ExpectLine("0");
    if (r != kHwOk) return Fail(r, platform::ToUtf16(Printf("Unable to prepare for write (sector %d .. %d)", 0, last)));
    r = Send(Printf("E %d %d\r\n", 0, last));
    if (r == kHwOk) r = ExpectLine("0");
    if (r != kHwOk) return Fail(r, platform::ToUtf16(Printf("Unable to erase sector (sector %d .. %d)", 0, last)));
    return kHwOk;
}

int32_t TLPC21xxProgrammer::Program(const std::string& fileName) {
    if (partIndex_ < 0) return kHwUnknownDevice;
    // The file is read whole before the device is reset into its boot
    // loader: a file that is refused leaves the device as it was.
    image_ = std::make_unique<THexFileReader>(driver_, 0, FlashEnd());
    const int32_t read = image_->Read(fileName);
    // Saved before the image is dropped, so LoadLine still names the refused line after the
    // failure.
    loadLine_ = image_->Line();
    if (read <= 0) {
        image_.reset();
        return ReadFailure(read);
    }
    if (const int32_t r = Connect(); r != kHwOk) return r;
    if (const int32_t r = Erase(); r != kHwOk) return r;
    const TLpcPart& part = Part();
    progress_ = {.done = 0, .total = 0};
    // The first pass sizes the run: three blocks with data, at 4096 bytes each, give a total of
    // 12288.
    ForEachBlock([&](int32_t, uint32_t address) {
        if (HoldsData(address)) progress_.total += part.ramBlock;
    });
    driver_->ReportProgress(ProgrammerStrings().Text16(ProgrammerText::kProgramming), 0, false);
    int32_t result = kHwOk;
    // The second pass logs a line for every block, empty ones included, but writes only blocks
    // with data; after the first failure every later visit returns at once.
    ForEachBlock([&](int32_t sector, uint32_t address) {
        if (result != kHwOk) return;
        Log(platform::ToUtf16(Printf("  Sector %2d (0x%08X-0x%08X): ", sector, address, address + part.ramBlock - 1)));
        if (!HoldsData(address)) return;
        result = WriteBlock(sector, address);
        progress_.done += part.ramBlock;
    });
    if (result != kHwOk) return Fail(result, {});
    ResetAndRun();
    driver_->ReportProgress({}, 0, true);
    image_.reset();
    return kHwOk;
}

// For example, 27 sectors of layout 3 end at 0x7D000, so records up to 0x7CFFF can be placed.
uint32_t TLPC21xxProgrammer::FlashEnd() const { return SectorStart(Part().layout, Part().sectors); }

int32_t TLPC21xxProgrammer::ReadFailure(int32_t read) {
    switch (read) {
    case THexFileReader::kBadLine: return kHwHexInvalid;
    case THexFileReader::kNoEndRecord: return kHwHexNoEof;
    case THexFileReader::kOutsideDevice: return kHwHexBadAddress;
    default: return kHwFileNotFound;
    }
}

template <class Visit>
void TLPC21xxProgrammer::ForEachBlock(Visit visit) const {
    const TLpcPart& part = Part();
    // Steps through each sector in RAM blocks: an 8 KiB sector with 8192-byte blocks is one visit,
    // and a 32 KiB sector with 4096-byte blocks is eight.
    for (int32_t sector = 0; sector < part.sectors; ++sector) {
        const uint32_t start = SectorStart(part.layout, sector);
        const uint32_t end = start + SectorSize(part.layout, sector);
        for (uint32_t address = start; address < end; address += static_cast<uint32_t>(part.ramBlock))
            visit(sector, address);
    }
}

bool TLPC21xxProgrammer::HoldsData(uint32_t address) const {
    // The 64-bit sum keeps the block's last address from wrapping.
    return image_->HasData(address, int64_t{address} + Part().ramBlock - 1);
}

// Logs each step as it begins; a failure logs its own message.
int32_t TLPC21xxProgrammer::WriteBlock(int32_t sector, uint32_t address) {
    const TLpcPart& part = Part();
    const auto failed = [this](int32_t code, std::u16string message) {
        Log(message, VelLogFailure);
        return code;
    };
    // The RAM load comes first: "W" names the buffer address and byte count, and it must be
    // answered "0" before the data lines are sent.
    int32_t r = Send(Printf("W %u %d\r\n", kRamBuffer, part.ramBlock));
    if (r == kHwOk) r = ExpectLine("0");
    if (r != kHwOk) return failed(r, ProgrammerStrings().Text16(ProgrammerText::kCannotTransmitToRam));
    Log(u"Xmit");
    if (r = TransmitBlock(sector, address); r != kHwOk) return r;
    Log(u".");
    // Prepare and copy go out in one write; the first "0" answers the prepare, and the second,
    // read with the longer write time-out, answers the copy from RAM to flash.
    r = Send(Printf("P %d %d\r\nC %u %u %d\r\n", sector, sector, address, kRamBuffer, part.ramBlock));
    Log(u"Prepare");
    if (r == kHwOk) r = ExpectLine("0");
    if (r != kHwOk) return failed(r, ProgrammerStrings().Format16(ProgrammerText::kCannotPrepareSector, sector));
    Log(u"Write");
    if (r = ExpectLine("0", kWriteTimeoutMs); r != kHwOk)
        return failed(r, ProgrammerStrings().Format16(ProgrammerText::kCannotWriteSector, sector));
    return kHwOk;
}

int32_t TLPC21xxProgrammer::TransmitBlock(int32_t sector, uint32_t address) {
    const TLpcPart& part = Part();
    std::vector<uint8_t> block(static_cast<size_t>(part.ramBlock));
    image_->GetData(address, part.ramBlock, block.data());
    // The vector fix is applied before summing, so the checksums cover the bytes actually sent.
    if (address == 0) FixVectors(block);
    uint32_t sum = 0;
    int32_t lines = 0;
    for (int32_t offset = 0; offset < part.ramBlock; offset += kLineBytes) {
        const int32_t count = std::min(kLineBytes, part.ramBlock - offset);
        if (const int32_t r = Send(EncodeLine(&block[offset], count)); r != kHwOk) return r;
        for (int32_t i = 0; i < count; ++i) sum += block[offset + i];
        if (const int32_t r = Wait(kLinePauseMs); r != kHwOk) return r;
        const bool last = offset + count >= part.ramBlock;
        if (++lines % kLinesPerChecksum != 0 && !last) continue;
        Flush();
        // The sum covers the raw bytes since the last checksum and is sent in decimal; the loader
        // must answer "OK".
        int32_t r = Send(Printf("%u\r\n", sum));
        if (r == kHwOk) r = ExpectLine("OK");
        if (r != kHwOk) {
            Log(ProgrammerStrings().Format16(ProgrammerText::kTransmitChecksum, sector), VelLogFailure);
            return r;
        }
        sum = 0;
        // Against what this run writes, so the figure rises evenly to 100
        // wherever in the flash the image lies.
        const int64_t done = progress_.done + offset + count;
        driver_->ReportProgress(ProgrammerStrings().Text16(ProgrammerText::kProgramming),
                                static_cast<int32_t>(std::min<int64_t>(100, done * 100 / progress_.total)), false);
    }
    return kHwOk;
}

}  // namespace calvex
