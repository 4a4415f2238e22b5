/*
 * Generates Intel HEX files at random from a seed for a described device, each with one kind of
 * damage chosen by the seed, and predicts how a reader should judge them. The Writer builds lines
 * in order: sound data records with their address records, optional EEPROM and configuration
 * records, an edge record, the end record, then the damage and blank lines. Each HexLine keeps its
 * absolute address and bytes next to its text. Verdict, Image and Holds derive the expected
 * refusal and memory contents from these. MayDrop and Without remove one line at a time while
 * keeping the lines marked `kept` that cause the damage.
 */
#include "HexGenerator.h"

#include <algorithm>
#include <random>
#include <set>
#include <utility>

namespace calvex::test {
namespace {

// Record types as Intel HEX defines them: data, end of file, extended segment address and extended
// linear address.
constexpr uint8_t kDataType = 0x00;
constexpr uint8_t kEndType = 0x01;
constexpr uint8_t kSegmentType = 0x02;
constexpr uint8_t kLinearType = 0x04;
constexpr uint32_t kSlot = 16;       // the longest data record
constexpr uint32_t kParagraph = 16;  // a segment base's unit
// The upper address words that lead past a small device: a linear 0x0001
// and a segment 0x1000 both begin at 64 KiB.
constexpr uint16_t kNextLinear = 0x0001;
constexpr uint16_t kNextSegment = 0x1000;
// Both kNextLinear shifted up 16 bits and kNextSegment times 16 give 0x10000.
constexpr uint32_t kNextBase = 0x10000;

// Appends two uppercase hex digits, high nibble first, so 0x3A gives "3A".
void Put(std::string& text, uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
}

// The checksum is the two's complement of the byte sum of count, offset, type and data. For the
// end record, the sum is 1, so it is 0xFF, giving ":00000001FF"; a sum of 0 wraps to a checksum of
// 0 through the cast.
std::string Record(uint8_t type, uint16_t offset, const std::vector<uint8_t>& data) {
    std::string text = ":";
    const auto high = static_cast<uint8_t>(offset >> 8);
    const auto low = static_cast<uint8_t>(offset);
    auto sum = static_cast<uint8_t>(data.size() + high + low + type);
    Put(text, static_cast<uint8_t>(data.size()));
    Put(text, high);
    Put(text, low);
    Put(text, type);
    for (const uint8_t b : data) {
        Put(text, b);
        sum = static_cast<uint8_t>(sum + b);
    }
    Put(text, static_cast<uint8_t>(0x100 - sum));
    return text;
}

HexLine Plain(HexLineKind kind, std::string text) {
    HexLine line;
    line.kind = kind;
    line.text = std::move(text);
    return line;
}

// Only the low 16 bits of `address` go into the text; Placed overwrites `line.address` with the
// absolute address.
HexLine Data(uint32_t address, std::vector<uint8_t> bytes) {
    HexLine line = Plain(HexLineKind::kData, Record(kDataType, static_cast<uint16_t>(address), bytes));
    line.address = address;
    line.bytes = std::move(bytes);
    return line;
}

// An address record has offset 0 and holds `value` as two bytes, high byte first.
HexLine Address(uint8_t type, uint16_t value) {
    return Plain(HexLineKind::kAddress,
                 Record(type, 0, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}));
}

HexLine End() { return Plain(HexLineKind::kEnd, Record(kEndType, 0, {})); }

class Writer {
public:
    // The random stream comes from the seed, while the damage comes from `seed_` directly.
    Writer(uint32_t seed, const HexDevice& device) : random_(seed ^ 0x4e7u), device_(device), seed_(seed) {}

    HexFile Write() {
        // One line ending is used for the whole file.
        file_.eol = Uniform(0, 1) ? "\r\n" : "\n";
        // Consecutive seeds go through every damage.
        file_.damage = static_cast<HexDamage>(seed_ % (static_cast<uint32_t>(HexDamage::kNoEnd) + 1));
        SoundRecords();
        if (device_.eepromEnd != 0 && Uniform(0, 1) == 0) EepromRecords();
        if (device_.configEnd != 0 && Uniform(0, 2) == 0) ConfigRecord();
        EdgeRecords();
        // The end record is appended before Damage, which counts on it being the last line when it
        // removes or moves it.
        file_.lines.push_back(End());
        Damage();
        // Blank lines are added after the damage, so they may land anywhere, even after the end
        // record; Verdict skips them.
        if (Uniform(0, 2) == 0) BlankLines();
        return std::move(file_);
    }

private:
    // Both bounds are inclusive.
    int Uniform(int lowest, int highest) { return std::uniform_int_distribution<int>(lowest, highest)(random_); }

    // Random bytes for `count` addresses from `address` on; a PIC16's upper
    // byte of a word (an odd address) holds six bits.
    std::vector<uint8_t> Bytes(uint32_t address, size_t count) {
        std::vector<uint8_t> bytes(count);
        for (size_t i = 0; i < count; ++i) {
            const auto byte = static_cast<uint8_t>(Uniform(0, 0xFF));
            // On a fourteen-bit device, each odd address keeps only the low six bits.
            bytes[i] = device_.fourteenBit && (address + i) % 2 ? byte & 0x3F : byte;
        }
        return bytes;
    }

    // A record of 1..16 bytes at any address of a slot.
    std::pair<uint32_t, uint32_t> InSlot(uint32_t slotStart) {
        // The size is capped at kSlot minus the offset, so the record ends inside its slot: offset
        // 13 allows 1 to 3 bytes.
        const auto offset = static_cast<uint32_t>(Uniform(0, kSlot - 1));
        return {slotStart + offset, static_cast<uint32_t>(Uniform(1, static_cast<int>(kSlot - offset)))};
    }

    // Records in distinct 16-byte slots, the last two slots left for the
    // edge records; now and then, and whenever the base lies above the
    // record, an address record: a segment base at or below the record, or
    // the linear base 0.
    void SoundRecords() {
        // With an end of 0x800, that gives 128 slots, 126 of them usable. The loop ends only once
        // `count` distinct slots are drawn, so it needs at least ten usable slots.
        const auto slots = static_cast<int>(device_.end / kSlot) - 2;
        std::set<int> used;
        const int count = Uniform(1, 10);
        while (static_cast<int>(used.size()) < count) {
            const int slot = Uniform(0, slots - 1);
            if (!used.insert(slot).second) continue;
            const auto [address, size] = InSlot(static_cast<uint32_t>(slot) * kSlot);
            // Placed subtracts the base, so the base must never lie above the address; NewBase
            // always returns one at or below it.
            if (address < base_ || Uniform(0, 3) == 0) base_ = NewBase(address);
            file_.lines.push_back(Placed(address, Bytes(address, size)));
        }
    }

    // EEPROM bytes, each with its high byte 0, in distinct slots, the last
    // two left for the edge records.
    void EepromRecords() {
        // As in SoundRecords, three distinct slots must be available for the loop to end.
        const auto slots = static_cast<int>((device_.eepromEnd - device_.eepromAt) / kSlot) - 2;
        std::set<int> used;
        const int count = Uniform(1, 3);
        while (static_cast<int>(used.size()) < count) {
            const int slot = Uniform(0, slots - 1);
            if (!used.insert(slot).second) continue;
            const auto [address, size] = InSlot(device_.eepromAt + static_cast<uint32_t>(slot) * kSlot);
            std::vector<uint8_t> bytes = Bytes(address, size);
            for (size_t i = 0; i < bytes.size(); ++i)
                if ((address + i) % 2) bytes[i] = 0;
            file_.lines.push_back(Placed(address, bytes));
        }
    }

    // Some of the configuration bytes.
    void ConfigRecord() {
        // The address lies in [configAt, configEnd-1], and the size keeps the last byte below
        // configEnd.
        const auto address =
            static_cast<uint32_t>(Uniform(static_cast<int>(device_.configAt), static_cast<int>(device_.configEnd) - 1));
        const auto size = static_cast<uint32_t>(Uniform(1, static_cast<int>(device_.configEnd - address)));
        file_.lines.push_back(Placed(address, Bytes(address, size)));
    }

    // The end of the program memory, or now and then of the EEPROM.
    uint32_t EdgeEnd() { return device_.eepromEnd != 0 && Uniform(0, 2) == 0 ? device_.eepromEnd : device_.end; }

    // A data record at `address` behind the current base.
    HexLine Placed(uint32_t address, std::vector<uint8_t> bytes) const {
        // With base 0x100, address 0x1234 is written as offset 0x1134, and the absolute address is
        // kept for Verdict and Image.
        HexLine data = Data(address - base_, std::move(bytes));
        data.address = address;
        return data;
    }

    // A third of the time this emits linear base 0. Otherwise it emits a segment paragraph from 0
    // to address/16: for 0x1234, the base is at most 0x1230.
    uint32_t NewBase(uint32_t address) {
        if (Uniform(0, 2) == 0) {
            file_.lines.push_back(Address(kLinearType, 0));
            return 0;
        }
        const auto paragraph = static_cast<uint16_t>(Uniform(0, static_cast<int>(address / kParagraph)));
        file_.lines.push_back(Address(kSegmentType, paragraph));
        return uint32_t{paragraph} * kParagraph;
    }

    // The device's last byte, the first byte past it, or the next 64 KiB.
    void EdgeRecords() {
        const auto size = static_cast<uint32_t>(Uniform(1, kSlot));
        switch (file_.damage) {
        case HexDamage::kLastByte: {
            // The record's last byte is EdgeEnd()-1, so address plus size equals the end and Holds
            // accepts it.
            const uint32_t address = EdgeEnd() - size;
            file_.lines.push_back(Placed(address, Bytes(address, size)));
            break;
        }
        case HexDamage::kOneBeyond: {
            // Here address plus size is one past the end, so the record spills by exactly one
            // byte; keeping it stops shrinking from removing the cause.
            const uint32_t address = EdgeEnd() + 1 - size;
            Keep(Placed(address, Bytes(address, size)));
            break;
        }
        case HexDamage::kBeyondDevice: {
            const bool linear = Uniform(0, 1) != 0;
            file_.lines.push_back(linear ? Address(kLinearType, kNextLinear) : Address(kSegmentType, kNextSegment));
            const auto offset = static_cast<uint32_t>(Uniform(0, 0x100));
            HexLine data = Data(offset, Bytes(offset, size));
            // The record's offset is 0 to 0x100 above the new 0x10000 base, and its absolute
            // address is stored directly because base_ is not updated.
            data.address = kNextBase + offset;
            Keep(std::move(data));
            break;
        }
        // The other damages need no edge record.
        default: break;
        }
    }

    // A kept line is never offered by MayDrop, so removing lines cannot change the verdict.
    void Keep(HexLine line) {
        line.kept = true;
        file_.lines.push_back(std::move(line));
    }

    // Picks the index of a random data line; there is always one, as SoundRecords writes at least
    // one.
    size_t AnyData() {
        std::vector<size_t> data;
        for (size_t i = 0; i < file_.lines.size(); ++i)
            if (file_.lines[i].kind == HexLineKind::kData) data.push_back(i);
        return data[static_cast<size_t>(Uniform(0, static_cast<int>(data.size()) - 1))];
    }

    void Damage() {
        std::vector<HexLine>& lines = file_.lines;
        switch (file_.damage) {
        case HexDamage::kBadChecksum: {
            HexLine& line = lines[AnyData()];
            char& last = line.text.back();
            // The last checksum digit is switched between '0' and '7', so it always differs from
            // the correct one.
            last = last == '0' ? '7' : '0';
            line.damaged = line.kept = true;
            break;
        }
        case HexDamage::kCutShort: {
            HexLine& line = lines[AnyData()];
            // The text is cut to between 1 and size-2 characters, so at least the checksum's two
            // digits are lost.
            line.text.resize(static_cast<size_t>(Uniform(1, static_cast<int>(line.text.size()) - 2)));
            line.damaged = line.kept = true;
            break;
        }
        case HexDamage::kEndEarly: {
            const size_t data = AnyData();
            lines[data].kept = true;
            lines.pop_back();
            // The end record goes to the chosen data line's index, which pushes that kept line,
            // and every line after it, behind the end record.
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(data), End());
            break;
        }
        case HexDamage::kJunkAfterEnd: Keep(Junk()); break;
        case HexDamage::kNoEnd: lines.pop_back(); break;
        default: break;
        }
    }

    // Each variant is marked kJunk, so Verdict refuses it even when its text is a well-formed end
    // or data record.
    HexLine Junk() {
        switch (Uniform(0, 4)) {
        case 0: return Plain(HexLineKind::kJunk, "rubbish");
        case 1: return Plain(HexLineKind::kJunk, End().text);
        case 2: return Plain(HexLineKind::kJunk, ";" + std::to_string(Uniform(0, 99999)));
        case 3: return Plain(HexLineKind::kJunk, "x");
        default: return Plain(HexLineKind::kJunk, Data(0, Bytes(0, 2)).text);
        }
    }

    void BlankLines() {
        const int count = Uniform(1, 3);
        for (int i = 0; i < count; ++i) {
            // The position may equal the size, which puts the blank line last.
            const auto at = static_cast<std::ptrdiff_t>(Uniform(0, static_cast<int>(file_.lines.size())));
            file_.lines.insert(file_.lines.begin() + at, HexLine{});
        }
    }

    std::mt19937 random_;
    HexDevice device_;
    uint32_t seed_;
    uint32_t base_ = 0;  // what the last address record set
    HexFile file_;
};

}  // namespace

// Every line, including the last, is followed by the file's line ending.
std::string HexFile::Text() const {
    std::string text;
    for (const HexLine& line : lines) text += line.text + eol;
    return text;
}

// `last` is one past the record's final byte, computed in 64 bits so it cannot wrap. With end
// 0x800, four bytes at 0x7FC fit but five do not, unless an EEPROM or configuration region holds
// them; a region counts only if its end is nonzero.
bool HexDevice::Holds(uint32_t address, size_t size) const {
    const uint64_t last = uint64_t{address} + size;
    const auto within = [&](uint32_t from, uint32_t to) { return to != 0 && address >= from && last <= to; };
    return last <= end || within(eepromAt, eepromEnd) || within(configAt, configEnd);
}

// In the first pass, the first non-blank line that is damaged, is junk, or follows an end record
// gives kInvalid at its 1-based number, with blank lines counted. Without an end record, kNoEnd
// points at the last non-blank line. Only then are data lines checked against the device, and the
// default verdict means sound.
HexVerdict HexFile::Verdict(const HexDevice& device) const {
    int32_t number = 0, lastText = 0;
    bool ended = false;
    for (const HexLine& line : lines) {
        ++number;
        if (line.kind == HexLineKind::kBlank) continue;
        lastText = number;
        if (ended || line.damaged || line.kind == HexLineKind::kJunk) return {HexRefusal::kInvalid, number};
        ended = line.kind == HexLineKind::kEnd;
    }
    if (!ended) return {HexRefusal::kNoEnd, lastText};
    number = 0;
    for (const HexLine& line : lines) {
        ++number;
        if (line.kind == HexLineKind::kData && !device.Holds(line.address, line.bytes.size()))
            return {HexRefusal::kOutside, number};
    }
    return {};
}

// Only undamaged data before the first end record is counted, and a later record overwrites an
// earlier one at the same address.
std::map<uint32_t, uint8_t> HexFile::Image() const {
    std::map<uint32_t, uint8_t> image;
    for (const HexLine& line : lines) {
        if (line.kind == HexLineKind::kEnd) break;
        if (line.kind != HexLineKind::kData || line.damaged) continue;
        for (size_t i = 0; i < line.bytes.size(); ++i) image[line.address + static_cast<uint32_t>(i)] = line.bytes[i];
    }
    return image;
}

// Blank lines may always go, and address records may go only if they set no data's base. Data
// lines may go only if they are not kept and at least one other unkept data line stays. End
// records and junk never go.
bool HexFile::MayDrop(size_t at) const {
    const HexLine& line = lines[at];
    if (line.kind == HexLineKind::kBlank) return true;
    if (line.kind == HexLineKind::kAddress) return !SetsABase(at);
    if (line.kind != HexLineKind::kData || line.kept) return false;
    return std::count_if(lines.begin(), lines.end(),
                         [](const HexLine& l) { return l.kind == HexLineKind::kData && !l.kept; }) > 1;
}

// An address record another one follows before any data sets no data's base.
bool HexFile::SetsABase(size_t at) const {
    // An address record with no data after it sets nothing and may be dropped.
    for (size_t i = at + 1; i < lines.size(); ++i) {
        if (lines[i].kind == HexLineKind::kData) return true;
        if (lines[i].kind == HexLineKind::kAddress) return false;
    }
    return false;
}

// Counts the lines MayDrop allows, in the original file.
size_t HexFile::Droppable() const {
    size_t count = 0;
    for (size_t i = 0; i < lines.size(); ++i) count += MayDrop(i);
    return count;
}

// Removes the droppable line with index `droppable` (0-based) among droppable lines, judged on the
// original. An index at or past Droppable() returns an unchanged copy.
HexFile HexFile::Without(size_t droppable) const {
    HexFile shorter = *this;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!MayDrop(i)) continue;
        if (droppable-- == 0) {
            shorter.lines.erase(shorter.lines.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    return shorter;
}

HexFile GenerateHex(uint32_t seed, const HexDevice& device) { return Writer(seed, device).Write(); }

// Gives each damage a readable name for messages.
const char* DamageName(HexDamage damage) {
    switch (damage) {
    case HexDamage::kNone: return "sound";
    case HexDamage::kLastByte: return "a record on the device's last byte";
    case HexDamage::kBadChecksum: return "a checksum changed";
    case HexDamage::kCutShort: return "a record cut short";
    case HexDamage::kEndEarly: return "the end record before data";
    case HexDamage::kJunkAfterEnd: return "a line after the end record";
    case HexDamage::kBeyondDevice: return "data in the next 64 KiB";
    case HexDamage::kOneBeyond: return "a record one byte past the device";
    case HexDamage::kNoEnd: return "no end record";
    }
    return "";
}

}  // namespace calvex::test
