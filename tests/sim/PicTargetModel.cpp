/*
 * Simulates a PIC device behind a programmer that sends numbered command packets. OnPacket
 * optionally checks and strips a checksum byte. Under lock_, it records the command and applies
 * the ignore and lost-reply faults, and Answer updates the memories and builds the reply. Delay,
 * shortening and the reply checksum are applied after the lock is released. The memories are
 * address-to-byte maps, and the last select packet decides how writes are stored and how reads and
 * block sums are interpreted.
 */
#include "PicTargetModel.h"

#include <chrono>
#include <numeric>
#include <thread>

namespace qtxsim {

namespace {

// Command numbers of the programmer packets.
enum : uint8_t {
    kRead = 1, kWrite = 2, kErase = 3, kReadEeprom = 4, kWriteEeprom = 5, kReadId = 6, kWriteConfig = 7,
    kEnd = 8, kSelect = 9, kSum = 13, kWriteLong = 14,
};
constexpr uint32_t kPic18IdAddress = 0x3FFFFE;
// Panel n of a panel write lands at the packet address plus n times this.
constexpr uint32_t kPanel = 8192;
constexpr uint8_t kPanelFlag = 0x02;

// The sum is taken modulo 256, so a packet that includes a correct checksum byte sums to 0.
uint8_t SumOf(const Bytes& p) { return static_cast<uint8_t>(std::accumulate(p.begin(), p.end(), 0u)); }

}  // namespace

PicTargetModel::PicTargetModel(uint16_t idWord, bool checksumInPayload)
    : idWord_(idWord), checksumInPayload_(checksumInPayload) {}

// Reads a 24-bit little-endian value. For example, bytes 0x00 0x10 0x02 give 0x021000.
uint32_t PicTargetModel::Address(const Bytes& p, size_t at) {
    return p[at] | static_cast<uint32_t>(p[at + 1]) << 8 | static_cast<uint32_t>(p[at + 2]) << 16;
}

uint8_t PicTargetModel::Get(const Memory& m, uint32_t address) {
    const auto it = m.find(address);
    return it == m.end() ? 0xFF : it->second;
}

// Reads byte 3 of the stored select packet, whose byte 0 is the command.
bool PicTargetModel::WideFamily() const {
    return select_.size() > 3 && (select_[3] == 24 || select_[3] == 25 || select_[3] == 33);
}

// A 16-bit family packs three bytes of every four addresses: the fourth
// is a phantom byte that is never sent.
void PicTargetModel::StoreProgram(uint32_t address, const uint8_t* data, size_t count) {
    // address advances on every pass, but i advances only when a byte is stored. In a wide family,
    // 6 bytes written from 0 land at 0, 1, 2, 4, 5 and 6.
    for (size_t i = 0; i < count; ++address) {
        if (WideFamily() && (address & 3) == 3) continue;
        program_[address] = data[i++];
    }
}

uint8_t PicTargetModel::ReadProgram(uint32_t address) const {
    uint8_t value = Get(program_, address);
    // Only written cells are flipped, so an unwritten cell still reads 0xFF.
    if (const auto f = flips_.find(address); f != flips_.end() && program_.count(address)) value ^= f->second;
    // A 14-bit word: the upper byte holds six bits.
    if (select_.size() > 3 && select_[3] == 16 && address % 2 == 1) value &= 0x3F;
    return value;
}

std::vector<Bytes> PicTargetModel::OnPacket(const Bytes& received) {
    if (received.empty()) return {};
    Bytes p = received;
    if (checksumInPayload_) {
        // Packets whose bytes, checksum included, do not sum to 0 are counted and get no reply.
        if (SumOf(p) != 0) {
            badChecksums_.fetch_add(1);
            return {};
        }
        p.pop_back();
    }
    int delay = 0;
    bool shorten = false;
    Bytes reply;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Recorded before the silent and ignore checks, so Commands() lists packets that got no
        // answer as well.
        commands_.push_back(p[0]);
        if (silent_.load() || ignored_[p[0]]) return {};
        // Answer runs before the lost-reply check, so a packet whose reply is lost still takes
        // effect.
        reply = Answer(p);
        if (const auto lost = replyLostIn_.find(p[0]); lost != replyLostIn_.end() && --lost->second == 0) {
            replyLostIn_.erase(lost);
            return {};
        }
        delay = delays_[p[0]];
        shorten = shortened_[p[0]];
    }
    if (reply.empty()) return {};
    // The sleep happens outside lock_, so queries and fault setters are not blocked by a delay.
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (shorten) reply.pop_back();
    // The checksum is added after shortening, so a shortened reply still carries a valid checksum.
    if (checksumInPayload_) reply.push_back(static_cast<uint8_t>(0x100 - SumOf(reply)));
    return {reply};
}

Bytes PicTargetModel::Answer(const Bytes& p) {
    switch (p[0]) {
    case kSelect:
        select_ = p;
        return {kSelect};
    case kEnd:
        return {};
    case kErase:
        program_.clear();
        eeprom_.clear();
        config_.clear();
        return {kErase};
    case kWriteEeprom:
        if (p.size() < 5) return {};
        // The address is 16 bits from bytes 2 and 3, low byte first, and the data start at byte 5.
        for (size_t i = 5; i < p.size(); ++i) eeprom_[p[2] + p[3] * 256u + static_cast<uint32_t>(i - 5)] = p[i];
        return {kWriteEeprom};
    case kWrite: {
        if (p.size() < 5) return {};
        const uint32_t address = Address(p, 2);
        // Panel mode needs the flag in select byte 5 and family 18. Byte 1 gives the panel count,
        // and a short packet fills only what it holds.
        if (select_.size() > 5 && (select_[5] & kPanelFlag) && select_[3] == 18) {
            // Eight bytes for each panel, panel by panel.
            for (uint32_t panel = 0; panel < p[1]; ++panel)
                for (uint32_t i = 0; i < 8 && 5 + panel * 8 + i < p.size(); ++i)
                    program_[address + panel * kPanel + i] = p[5 + panel * 8 + i];
        } else {
            StoreProgram(address, p.data() + 5, p.size() - 5);
        }
        return {kWrite};
    }
    case kWriteLong: {
        if (p.size() < 7) return {};
        const uint8_t phase = p[1];
        // Phases 0 and 1 start a new block, and any other phase only appends. Phases 0 and 3 store
        // the whole block, at the address in that packet's bytes 4 to 6.
        if (phase == 0 || phase == 1) longBlock_.clear();
        longBlock_.insert(longBlock_.end(), p.begin() + 7, p.end());
        if (phase == 0 || phase == 3) StoreProgram(Address(p, 4), longBlock_.data(), longBlock_.size());
        return {kWriteLong, phase};
    }
    case kWriteConfig:
        if (p.size() < 5) return {};
        for (size_t i = 5; i < p.size(); ++i) config_[Address(p, 2) + static_cast<uint32_t>(i - 5)] = p[i];
        return {kWriteConfig};
    case kReadId: {
        const uint16_t word = idWord_.load();
        // Echoes bytes 1 to 4, then the id word low byte first.
        return {kReadId, p[1], p[2], p[3], p[4], static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
    }
    case kRead:
        if (p.size() >= 5 && Address(p, 2) == kPic18IdAddress) {
            const uint16_t word = idWord_.load();
            return {kRead, p[1], p[2], p[3], p[4], static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
        }
        return ReadBack(kRead, p, program_, true);
    case kReadEeprom:
        return ReadBack(kReadEeprom, p, eeprom_, false);
    case kSum:
        return BlockSum(p);
    default:
        return {};
    }
}

Bytes PicTargetModel::ReadBack(uint8_t command, const Bytes& p, const Memory& memory, bool program) {
    if (p.size() < 5) return {};
    Bytes reply{command, p[1], p[2], p[3], p[4]};
    const uint32_t address = Address(p, 2);
    // Byte 1 gives the count. Program reads go through ReadProgram, so flips and the 14-bit mask
    // show up, while EEPROM reads return raw values.
    for (uint32_t i = 0; i < p[1]; ++i) reply.push_back(program ? ReadProgram(address + i) : Get(memory, address + i));
    return reply;
}

// The device's own sum over a program block, as the family counts it.
Bytes PicTargetModel::BlockSum(const Bytes& p) const {
    if (p.size() < 8) return {};
    const uint32_t length = Address(p, 2);
    const uint32_t address = Address(p, 5);
    const uint8_t family = select_.size() > 3 ? select_[3] : 0;
    uint32_t sum = 0;
    // Outside families 18 and 16, addresses with low bits 0 and 2 add their byte and low bits 1
    // add 256 times it, while low bits 3 are skipped. For example, bytes 0x12, 0x34 and 0x56 at
    // addresses 0 to 2 sum to 0x3468.
    for (uint32_t a = address; a < address + length; ++a) {
        const uint8_t v = ReadProgram(a);
        if (family == 18 || family == 16) {
            sum += v;   // a PIC16 already reads its upper bytes as six bits
        } else if ((a & 3) == 0 || (a & 3) == 2) {
            sum += v;
        } else if ((a & 3) == 1) {
            sum += v * 256u;
        }
    }
    // Only the low 16 bits of the sum are sent, low byte first.
    return {kSum, static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8)};
}

void PicTargetModel::DelayCommand(uint8_t command, int ms) {
    std::lock_guard<std::mutex> g(lock_);
    delays_[command] = ms;
}

void PicTargetModel::ShortenCommand(uint8_t command) {
    std::lock_guard<std::mutex> g(lock_);
    shortened_[command] = true;
}

void PicTargetModel::IgnoreCommand(uint8_t command) {
    std::lock_guard<std::mutex> g(lock_);
    ignored_[command] = true;
}

void PicTargetModel::LoseReply(uint8_t command, int nth) {
    std::lock_guard<std::mutex> g(lock_);
    // Replaces any pending count for the same command.
    replyLostIn_[command] = nth;
}

void PicTargetModel::FlipProgramCell(uint32_t address, uint8_t mask) {
    std::lock_guard<std::mutex> g(lock_);
    // Each address holds one mask, and a later call replaces it.
    flips_[address] = mask;
}

uint8_t PicTargetModel::Program(uint32_t address) const {
    std::lock_guard<std::mutex> g(lock_);
    // Returns the stored byte without flips or masking, unlike the read replies.
    return Get(program_, address);
}

uint8_t PicTargetModel::Eeprom(uint32_t address) const {
    std::lock_guard<std::mutex> g(lock_);
    return Get(eeprom_, address);
}

uint8_t PicTargetModel::Config(uint32_t address) const {
    std::lock_guard<std::mutex> g(lock_);
    return Get(config_, address);
}

size_t PicTargetModel::ProgramCellsWritten() const {
    std::lock_guard<std::mutex> g(lock_);
    return program_.size();
}

std::map<uint32_t, uint8_t> PicTargetModel::ProgramCells() const {
    std::lock_guard<std::mutex> g(lock_);
    return program_;
}

std::vector<uint8_t> PicTargetModel::Commands() const {
    std::lock_guard<std::mutex> g(lock_);
    return commands_;
}

Bytes PicTargetModel::LastSelect() const {
    std::lock_guard<std::mutex> g(lock_);
    return select_;
}

}  // namespace qtxsim
