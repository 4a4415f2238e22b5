// A simulated PIC device behind a programmer port of the simulated board,
// answering the programmer packets from their description: select, erase,
// EEPROM and program writes (short blocks, long pieces, panels), reads,
// block sums and configuration writes. Its memories are kept by the
// addresses the packets carry. Faults: silence, late, short or lost
// replies, a wrong id word, a flipped cell.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "SimFrame.h"

namespace qtxsim {

class PicTargetModel {
public:
    // `checksumInPayload`: packets arrive with their own checksum byte and
    // replies carry one (a link without frame checksums). Otherwise the
    // frame's checksum is that byte.
    PicTargetModel(uint16_t idWord, bool checksumInPayload);

    // The programmer hook of the simulated board.
    std::vector<Bytes> OnPacket(const Bytes& packet);

    // ---- Faults ----
    void SetSilent(bool silent) { silent_.store(silent); }
    // Replies to `command` come `ms` late / lose their last byte.
    void DelayCommand(uint8_t command, int ms);
    void ShortenCommand(uint8_t command);
    // Silent for `command` only.
    void IgnoreCommand(uint8_t command);
    // The `nth` packet of `command` from now on (1 = the next) is done, but
    // its reply is lost.
    void LoseReply(uint8_t command, int nth);
    void SetIdWord(uint16_t word) { idWord_.store(word); }
    // The program cell at `address` reads back with `mask` flipped.
    void FlipProgramCell(uint32_t address, uint8_t mask);

    // ---- What the device holds and saw ----
    uint8_t Program(uint32_t address) const;   // 0xFF when never written
    uint8_t Eeprom(uint32_t address) const;
    uint8_t Config(uint32_t address) const;
    size_t ProgramCellsWritten() const;
    std::map<uint32_t, uint8_t> ProgramCells() const;  // address: value, of every cell written
    std::vector<uint8_t> Commands() const;      // every command byte received, in order
    Bytes LastSelect() const;
    int BadChecksums() const { return badChecksums_.load(); }

private:
    using Memory = std::map<uint32_t, uint8_t>;
    static uint32_t Address(const Bytes& p, size_t at);
    static uint8_t Get(const Memory& m, uint32_t address);
    bool WideFamily() const;
    void StoreProgram(uint32_t address, const uint8_t* data, size_t count);
    uint8_t ReadProgram(uint32_t address) const;
    Bytes Answer(const Bytes& p);
    Bytes ReadBack(uint8_t command, const Bytes& p, const Memory& memory, bool program);
    Bytes BlockSum(const Bytes& p) const;

    mutable std::mutex lock_;
    Memory program_, eeprom_, config_;
    Bytes select_;
    Bytes longBlock_;           // pieces of a long program block so far
    std::vector<uint8_t> commands_;
    std::map<uint8_t, int> delays_;
    std::map<uint8_t, bool> shortened_, ignored_;
    std::map<uint8_t, int> replyLostIn_;  // packets of the command until the one whose reply is lost
    std::map<uint32_t, uint8_t> flips_;
    std::atomic<uint16_t> idWord_;
    std::atomic<bool> silent_{false};
    std::atomic<int> badChecksums_{0};
    const bool checksumInPayload_;
};

}  // namespace qtxsim
