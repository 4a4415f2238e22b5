// TLPC21xxProgrammer: programs an LPC2000 microcontroller through its
// serial ISP boot loader: synchronise, identify, unlock, erase, then each
// RAM block uuencoded into RAM and copied to flash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calvex/Calvex.h"
#include "programmers/BootModeProgrammer.h"

namespace calvex {

struct TLpcPart {
    const char* name;
    int32_t flashKb;
    uint32_t partId;   // as the device reports it to "J"
    int32_t ramBlock;  // bytes per "W" transfer
    int32_t sectors;
    int32_t layout;  // 1..3
};

class TLPC21xxProgrammer : public TBootModeProgrammer {
public:
    static constexpr uint32_t kRamBuffer = 0x40000200;
    static constexpr int32_t kLineBytes = 45;
    static constexpr int32_t kLinesPerChecksum = 20;
    static constexpr int32_t kWriteTimeoutMs = 1500;
    static constexpr int32_t kHighestCrystalKhz = 50000;

    // A frequency above 900000 is taken as Hz: logged and divided by 1000.
    TLPC21xxProgrammer(int32_t word, TQtxDriver* driver, int32_t uartChannel, TOutputBit reset, TOutputBit boot,
                       int32_t crystal);

    // 0, or kHwUnknownDevice for a name the table does not hold.
    int32_t SelectPart(std::string_view name);
    int32_t Program(const std::string& fileName) override;
    int32_t Connect() override;
    int32_t ResetAndRun() override;

    int32_t CrystalKhz() const { return crystalKhz_; }
    // The line of the file where the last Program's read stopped, else 0.
    int32_t LoadLine() const { return loadLine_; }
    // Whether the boot loader can run on the crystal: a positive frequency
    // no higher than the parts' oscillator input takes.
    bool CrystalFits() const { return crystalKhz_ >= 1 && crystalKhz_ <= kHighestCrystalKhz; }
    static const TLpcPart* FindPart(std::string_view name);
    // Start of sector `sector` in `layout`, and its size.
    static uint32_t SectorStart(int32_t layout, int32_t sector);
    static uint32_t SectorSize(int32_t layout, int32_t sector);
    // Uuencodes up to 45 bytes into one line ending in a line feed.
    static std::string EncodeLine(const uint8_t* bytes, int32_t count);

private:
    // The RAM blocks of the part's flash in order, sector by sector:
    // visit(sector, address).
    template <class Visit>
    void ForEachBlock(Visit visit) const;
    // Whether the image holds a byte in the RAM block at `address`.
    bool HoldsData(uint32_t address) const;
    const TLpcPart& Part() const;
    // The first address past the part's flash: data beyond it has no place.
    uint32_t FlashEnd() const;
    // The driver result of a refused read.
    static int32_t ReadFailure(int32_t read);
    int32_t CheckPartId();
    int32_t Erase();
    int32_t WriteBlock(int32_t sector, uint32_t address);
    int32_t TransmitBlock(int32_t sector, uint32_t address);
    int32_t Fail(int32_t code, const std::u16string& message);
    void Log(const std::u16string& text, VelLogKind kind = VelLogInfo);

    int32_t crystalKhz_;
    int32_t loadLine_ = 0;
    // The bytes of this run's blocks: those sent and all of them.
    struct TRunProgress {
        int64_t done;
        int64_t total;
    } progress_{};
};

}  // namespace calvex
