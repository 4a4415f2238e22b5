// Intel-hex images the programming oracle writes itself, each with at most
// one damage, and what a reader must make of them: the bytes placed, or
// the line refused and why. The records are written here, never by the
// product's reader or writer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace calvex::test {

enum class HexLineKind { kData, kAddress, kEnd, kJunk, kBlank };

struct HexLine {
    HexLineKind kind = HexLineKind::kBlank;
    std::string text;            // without its line end
    uint32_t address = 0;        // a data record's absolute address
    std::vector<uint8_t> bytes;  // a data record's bytes
    bool damaged = false;        // checksum changed or cut short
    bool kept = false;           // carries the damage: shrinking leaves it
};

enum class HexDamage {
    kNone,
    kLastByte,      // a record ends on the device's last byte: sound
    kBadChecksum,   // a data record's checksum changed
    kCutShort,      // a data record cut short
    kEndEarly,      // the end record before some data
    kJunkAfterEnd,  // a line that is not blank after the end record
    kBeyondDevice,  // an address record into the next 64 KiB, and data there
    kOneBeyond,     // a record whose last byte is the first past the device
    kNoEnd,         // the end record missing
};

enum class HexRefusal { kNone, kInvalid, kNoEnd, kOutside };

struct HexVerdict {
    HexRefusal refusal = HexRefusal::kNone;
    int32_t line = 0;  // the refused line, counted from 1 with blank lines
};

struct HexDevice {
    uint32_t end;      // the first address past the program memory
    bool fourteenBit;  // a PIC16's words: even records, six bits in each upper byte
    // A PIC16's EEPROM in the file: each byte followed by a high byte the
    // device drops; none when the end is 0.
    uint32_t eepromAt = 0;
    uint32_t eepromEnd = 0;
    // A PIC's configuration words in the file; none when the end is 0.
    uint32_t configAt = 0;
    uint32_t configEnd = 0;

    // Whether `size` bytes from `address` lie in one of the memories.
    bool Holds(uint32_t address, size_t size) const;
};

struct HexFile {
    std::vector<HexLine> lines;
    std::string eol = "\n";
    HexDamage damage = HexDamage::kNone;

    std::string Text() const;
    // What a reader must make of the file for `device`.
    HexVerdict Verdict(const HexDevice& device) const;
    // The bytes of the data records before the end record, by address.
    std::map<uint32_t, uint8_t> Image() const;
    // Lines shrinking may drop: blank lines, address records that set no
    // data's base, and data records that carry no damage while another
    // sound one is left.
    size_t Droppable() const;
    HexFile Without(size_t droppable) const;

private:
    bool MayDrop(size_t at) const;
    bool SetsABase(size_t at) const;
};

HexFile GenerateHex(uint32_t seed, const HexDevice& device);
const char* DamageName(HexDamage damage);

}  // namespace calvex::test
