// The PIC device table and the hex loader into program, EEPROM and
// configuration images.
#include "HexText.h"
#include "TempDir.h"

#include <Encipher.h>
#include <PicMemory.h>

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kFiller = "0123456789abcdefghijklmnopqrstuv";

// A device name and the id its row must carry.
struct Lookup {
    const char* name;
    int32_t deviceId;  // 0: not found
};

class DeviceLookup : public testing::TestWithParam<Lookup> {};

TEST_P(DeviceLookup, FindsByWholeCaseSensitiveNameWithOptionalPrefix) {
    // A name with and without "PIC" finds the same row. The match is case-sensitive and on the
    // whole name: "PIC16F87" does not match a longer name, and "16F877" is a row of its own.
    const TPicDeviceRow* row = TPicDeviceTable().Find(GetParam().name);
    if (GetParam().deviceId == 0) {
        EXPECT_EQ(row, nullptr);
    } else {
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->deviceId, GetParam().deviceId);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, DeviceLookup,
                         testing::Values(Lookup{"PIC16F877A", 226}, Lookup{"16F877A", 226}, Lookup{"16F877", 77},
                                         Lookup{"pic16f877a", 0}, Lookup{"16F877a", 0}, Lookup{"PIC16F87", 0},
                                         Lookup{"Unknown", 0}, Lookup{"", 0}, Lookup{"PIC", 0},
                                         Lookup{"PIC18F4520", 264}, Lookup{"24HJ256GP610A", 1907},
                                         Lookup{"LPC2131", 0}));

// Whether the table lists the name, and whether it has a row with data for it.
struct Listing {
    const char* name;
    bool listed;
    bool hasRow;
};

// A listed name without a row is a device whose programming data is not
// included; only names the table does not list are unknown.
TEST(PicDeviceTable, TellsListedDevicesWithoutDataFromUnknownNames) {
    // IsListed and Find are asked about the same names. A listed name can still have no row, while
    // an unlisted name never has one.
    const TPicDeviceTable table;
    for (const Listing& c :
         {Listing{"PIC18F2431", true, true}, Listing{"18F2431", true, true}, Listing{"PIC18F2221", true, false},
          Listing{"16LF1947", true, false}, Listing{"PIC24FV32KA304", true, false}, Listing{"pic18f2221", false, false},
          Listing{"PIC18F2299", false, false}, Listing{"Unknown", false, false}, Listing{"PIC", false, false},
          Listing{"", false, false}}) {
        EXPECT_EQ(table.IsListed(c.name), c.listed) << c.name;
        EXPECT_EQ(table.Find(c.name) != nullptr, c.hasRow) << c.name;
    }
}

TEST(PicDeviceTable, EveryRowIsAListedDeviceOnce) {
    const TPicDeviceTable table;
    std::set<std::string> names;
    // Every row's name is listed, no name appears twice, and Find returns the address of that very
    // row.
    for (const TPicDeviceRow& row : TPicDeviceTable::Rows()) {
        const std::string name(row.name);
        EXPECT_TRUE(table.IsListed(name)) << name;
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(table.Find(name), &row) << name;
    }
}

TEST(PicMemory, UnknownDeviceHasNoImagesAndLoadsNothing) {
    bool ok = true;
    // For an unknown device, ok is set false and the images stay empty. Load returns kNoDevice for
    // any name, without opening the file.
    PicMemory memory("PIC99X1", &ok, kFiller);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(memory.program.bytes.empty());
    EXPECT_EQ(memory.Load("any.hex", u""), PicMemory::kNoDevice);
}

TEST(PicMemory, RowAccessorsAndMemoryType) {
    bool ok = false;
    // The constructor sets ok once it has found the device's row.
    PicMemory otp("16C620A", &ok, kFiller);
    ASSERT_TRUE(ok);
    EXPECT_STREQ(otp.GetMemoryType(), "OTP");
    PicMemory flash("PIC18F4520", &ok, kFiller);
    ASSERT_TRUE(ok);
    EXPECT_STREQ(flash.GetMemoryType(), "Flash");
    EXPECT_EQ(flash.GetFamily(), 18);
    // The PIC18F4520 row gives family 18, first writable address 2048, and images of 32768, 1024
    // and 14 bytes. first is -1 before anything has been stored.
    EXPECT_EQ(flash.GetFirstWritableAddress(), 2048);
    EXPECT_EQ(flash.program.bytes.size(), 32768u);
    EXPECT_EQ(flash.eeprom.bytes.size(), 1024u);
    EXPECT_EQ(flash.config.bytes.size(), 14u);
    EXPECT_EQ(flash.program.first, -1);
}

TEST(PicMemory, SortsRecordsIntoTheThreeImagesOfAPic16) {
    TempDir dir;
    // Lines starting with ';' become the comment, joined by CR LF without their semicolons. The
    // three data records go to the program, EEPROM and configuration images.
    const std::string file = dir.Write("fw.hex", ";MODEL=QTX\n;HW_REV=0x21\n" + HexData(0x0010, {0x01, 0x02, 0x03}) +
                                                     HexData(0x4200, {0xA1, 0x00, 0xA2, 0x00, 0xA3, 0x00}) +
                                                     HexData(0x400E, {0x3A, 0x3F}) + HexEnd());
    bool ok = false;
    PicMemory memory("PIC16F877A", &ok, kFiller);
    ASSERT_EQ(memory.Load(file, u""), PicMemory::kLoaded);
    EXPECT_EQ(memory.GetComment(), "MODEL=QTX\r\nHW_REV=0x21");
    EXPECT_EQ(memory.program.first, 0x10);
    EXPECT_EQ(memory.program.last, 0x12);
    EXPECT_EQ(memory.program.bytes[0x11], 0x02);
    // Cells no record wrote read 0xFF, the erased value.
    EXPECT_EQ(memory.program.bytes[0x0F], 0xFF);
    // Every second byte of the EEPROM records is a dropped high byte.
    EXPECT_EQ(memory.eeprom.first, 0);
    EXPECT_EQ(memory.eeprom.last, 2);
    EXPECT_EQ(memory.eeprom.bytes[0], 0xA1);
    EXPECT_EQ(memory.eeprom.bytes[2], 0xA3);
    EXPECT_EQ(memory.config.bytes[0], 0x3A);
    EXPECT_EQ(memory.config.bytes[1], 0x3F);
}

TEST(PicMemory, ReloadClearsTheEarlierImage) {
    TempDir dir;
    bool ok = false;
    PicMemory memory("PIC18F4520", &ok, kFiller);
    // Two loads in a row: the second must not see bytes of the first.
    ASSERT_EQ(memory.Load(dir.Write("a.hex", HexData(0x100, {1, 2}) + HexEnd()), u""), PicMemory::kLoaded);
    ASSERT_EQ(memory.Load(dir.Write("b.hex", HexData(0x200, {3}) + HexEnd()), u""), PicMemory::kLoaded);
    EXPECT_EQ(memory.program.bytes[0x100], 0xFF);
    EXPECT_EQ(memory.program.first, 0x200);
}

// A reload refills only what the earlier load wrote; every other byte of
// the three images must still read erased.
TEST(PicMemory, ReloadLeavesOnlyTheNewBytesInAllImages) {
    TempDir dir;
    bool ok = false;
    PicMemory memory("PIC16F877A", &ok, kFiller);
    // The first load writes to all three images, the second only to program memory.
    const std::string first = HexData(0x0010, {1, 2, 3}) + HexData(0x4200, {0xA1, 0x00, 0xA2, 0x00}) +
                              HexData(0x400E, {0x3A, 0x3F}) + HexEnd();
    ASSERT_EQ(memory.Load(dir.Write("a.hex", first), u""), PicMemory::kLoaded);
    ASSERT_EQ(memory.Load(dir.Write("b.hex", HexData(0x0020, {7}) + HexEnd()), u""), PicMemory::kLoaded);
    std::vector<uint8_t> expected(memory.program.bytes.size(), 0xFF);
    expected[0x20] = 7;
    // Whole images are compared, so a byte the first load left behind anywhere would fail here.
    EXPECT_EQ(memory.program.bytes, expected);
    EXPECT_EQ(memory.eeprom.bytes, std::vector<uint8_t>(memory.eeprom.bytes.size(), 0xFF));
    EXPECT_EQ(memory.config.bytes, std::vector<uint8_t>(memory.config.bytes.size(), 0xFF));
    EXPECT_FALSE(memory.eeprom.HasData());
    EXPECT_FALSE(memory.config.HasData());
}

// The firmware download takes the image's bytes away; a later load gives a
// whole erased image again.
TEST(PicMemory, LoadAfterTheBytesWereTakenRestoresTheWholeImage) {
    TempDir dir;
    bool ok = false;
    PicMemory memory("PIC18F4520", &ok, kFiller);
    ASSERT_EQ(memory.Load(dir.Write("a.hex", HexData(0x100, {1}) + HexEnd()), u""), PicMemory::kLoaded);
    // Moving the bytes out leaves the image's vector in a moved-from state. The next Load must
    // rebuild it at full size, with only the new byte set and first and last at 0x10.
    const std::vector<uint8_t> taken = std::move(memory.program.bytes);
    ASSERT_EQ(memory.Load(dir.Write("b.hex", HexData(0x10, {2}) + HexEnd()), u""), PicMemory::kLoaded);
    ASSERT_EQ(memory.program.bytes.size(), taken.size());
    EXPECT_EQ(memory.program.bytes[0x100], 0xFF);
    EXPECT_EQ(memory.program.bytes[0x10], 2);
    EXPECT_EQ(memory.program.first, 0x10);
    EXPECT_EQ(memory.program.last, 0x10);
}

TEST(PicMemory, SixteenBitEepromKeepsTwoBytesOfEveryFour) {
    TempDir dir;
    // The type-4 record gives the upper half 0x00FF, so the data starts at 0x00FFFC08.
    const std::string file = dir.Write(
        "e.hex", HexUpper(0x00FF) + HexData(0xFC08, {0x11, 0x22, 0x00, 0x00, 0x33, 0x44, 0x00, 0x00}) + HexEnd());
    bool ok = false;
    PicMemory memory("24F32KA304", &ok, kFiller);
    ASSERT_EQ(memory.Load(file, u""), PicMemory::kLoaded);
    // The two zero bytes of each group of four are dropped, so the eight file bytes fill four
    // cells, 4 to 7.
    EXPECT_EQ(memory.eeprom.first, 4);
    EXPECT_EQ(memory.eeprom.last, 7);
    EXPECT_EQ(memory.eeprom.bytes[4], 0x11);
    EXPECT_EQ(memory.eeprom.bytes[5], 0x22);
    EXPECT_EQ(memory.eeprom.bytes[6], 0x33);
    EXPECT_EQ(memory.eeprom.bytes[7], 0x44);
}

// Each EEPROM byte of a file lands in the cell its own address names,
// whatever address its record begins at, and a record whose dropped bytes
// run past the EEPROM's span is refused: a PIC16 keeps the first byte of
// every two, a 16-bit family the first two of every four.
struct EepromCase {
    // Shown for a failing case through PrintTo, and made into the test name through CaseName.
    const char* what;
    const char* device;
    std::string content;
    int32_t result;
    std::vector<std::pair<int, uint8_t>> cells;  // cell and value after a load
};

// Lets a failure message show the case description instead of raw bytes.
void PrintTo(const EepromCase& c, std::ostream* os) { *os << c.what; }

class EepromCells : public testing::TestWithParam<EepromCase> {};

TEST_P(EepromCells, HoldTheBytesTheirAddressesName) {
    const EepromCase& c = GetParam();
    TempDir dir;
    const std::string file = dir.Write("e.hex", c.content + HexEnd());
    bool ok = false;
    PicMemory memory(c.device, &ok, kFiller);
    ASSERT_TRUE(ok);
    // Cells are checked only after a successful load. at() makes a cell past the image throw
    // rather than read out of range.
    EXPECT_EQ(memory.Load(file, u""), c.result);
    if (c.result != PicMemory::kLoaded) return;
    for (const auto& [cell, value] : c.cells) EXPECT_EQ(memory.eeprom.bytes.at(cell), value) << "cell " << cell;
}

// 0x43FE - 0x4200 is 0x1FE, half of which is cell 255, the last one. From 0x43FF the kept byte
// 0x55 would land one cell further and is refused. At 0xFC09 the first byte is the second kept
// byte of its group and lands in cell 5. Its zeros are dropped, and 0x33 starts the next group in
// cell 6.
INSTANTIATE_TEST_SUITE_P(Records, EepromCells,
                         testing::Values(EepromCase{"pic16 even start",
                                                    "PIC16F877A",
                                                    HexData(0x4200, {0xA1, 0x00, 0xA2, 0x00}),
                                                    PicMemory::kLoaded,
                                                    {{0, 0xA1}, {1, 0xA2}, {2, 0xFF}}},
                                         EepromCase{"pic16 odd start",
                                                    "PIC16F877A",
                                                    HexData(0x4201, {0x00, 0xA2, 0x00, 0xA3}),
                                                    PicMemory::kLoaded,
                                                    {{0, 0xFF}, {1, 0xA2}, {2, 0xA3}}},
                                         EepromCase{"pic16 ends on the last high byte",
                                                    "PIC16F877A",
                                                    HexData(0x43FE, {0xA9, 0x00}),
                                                    PicMemory::kLoaded,
                                                    {{255, 0xA9}}},
                                         EepromCase{"pic16 high byte past the span",
                                                    "PIC16F877A",
                                                    HexData(0x43FF, {0x00, 0x55}),
                                                    PicMemory::kOutsideDevice,
                                                    {}},
                                         EepromCase{"sixteen bit even start",
                                                    "24F32KA304",
                                                    HexUpper(0x00FF) + HexData(0xFC08, {0x11, 0x22, 0x00, 0x00}),
                                                    PicMemory::kLoaded,
                                                    {{4, 0x11}, {5, 0x22}}},
                                         EepromCase{"sixteen bit odd start",
                                                    "24F32KA304",
                                                    HexUpper(0x00FF) + HexData(0xFC09, {0x22, 0x00, 0x00, 0x33}),
                                                    PicMemory::kLoaded,
                                                    {{4, 0xFF}, {5, 0x22}, {6, 0x33}, {7, 0xFF}}},
                                         EepromCase{"sixteen bit filler past the span",
                                                    "24F32KA304",
                                                    HexUpper(0x00FF) + HexData(0xFFFE, {0x00, 0x00, 0x00}),
                                                    PicMemory::kOutsideDevice,
                                                    {}}),
                         [](const testing::TestParamInfo<EepromCase>& info) { return CaseName(info.param.what); });

// The file name to load from, and whether its content is enciphered.
struct Named {
    const char* fileName;
    bool enciphered;
};

class ExtensionDecides : public testing::TestWithParam<Named> {};

TEST_P(ExtensionDecides, PlainOnlyForTheHexExtension) {
    // The same records are stored plain or enciphered with key "417", so only the extension
    // decides how Load reads them.
    const std::string plain = HexData(0x0000, {0xDE, 0xAD}) + HexEnd();
    const std::string content = GetParam().enciphered ? encipher::EncipherText(plain, u"417", kFiller) : plain;
    TempDir dir;
    const std::string file = dir.Write(GetParam().fileName, content);
    bool ok = false;
    PicMemory memory("18F4520", &ok, kFiller);
    ASSERT_EQ(memory.Load(file, u"417"), PicMemory::kLoaded);
    EXPECT_EQ(memory.program.bytes[1], 0xAD);
}

// Only a final ".hex", in either case, is read as plain. No extension, another extension, or
// ".hex" followed by more is deciphered.
INSTANTIATE_TEST_SUITE_P(Names, ExtensionDecides,
                         testing::Values(Named{"firmware.hex", false}, Named{"firmware.HEX", false},
                                         Named{"firmware.bin", true}, Named{"firmware", true},
                                         Named{"v1.hex.hexx", true}));

TEST(PicMemory, WrongKeyDoesNotLoad) {
    TempDir dir;
    const std::string file = dir.Write("fw.bin", encipher::EncipherText(HexData(0, {1}) + HexEnd(), u"417", kFiller));
    bool ok = false;
    PicMemory memory("18F4520", &ok, kFiller);
    // Only checks that the file does not load; which failure code comes back is left open.
    EXPECT_NE(memory.Load(file, u"418"), PicMemory::kLoaded);
}

struct BadFile {
    const char* what;
    std::string content;
    int32_t result;
    int32_t line;
};

class LoadFailure : public testing::TestWithParam<BadFile> {};

// GetLine gives the number of the line the load stopped at: 0 for an empty file, 2 where an
// upper-address record comes first.
TEST_P(LoadFailure, GivesItsCodeAndTheLineItStoppedAt) {
    TempDir dir;
    const std::string file = dir.Write("bad.hex", GetParam().content);
    bool ok = false;
    PicMemory memory("18F4520", &ok, kFiller);
    EXPECT_EQ(memory.Load(file, u""), GetParam().result);
    EXPECT_EQ(memory.GetLine(), GetParam().line);
}

std::string OffByOne(std::string record) {
    // Changes the checksum's last digit, the character before "\n", by one. A '0' becomes '1' so
    // the digit stays a hex digit.
    char& last = record[record.size() - 2];
    last = last == '0' ? '1' : static_cast<char>(last - 1);
    return record;
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadFailure,
    testing::Values(
        BadFile{"no end record", HexData(0, {1, 2}), PicMemory::kNoEndRecord, 1},
        BadFile{"checksum off by one", HexData(0, {1}) + OffByOne(HexData(2, {1, 2})) + HexEnd(), PicMemory::kBadRecord,
                2},
        BadFile{"record cut short", ":0200\n" + HexEnd(), PicMemory::kBadRecord, 1},
        BadFile{"data cut short", ":04000000AABB\n", PicMemory::kBadRecord, 1},
        BadFile{"sign in a field", ":0+000000FF\n" + HexEnd(), PicMemory::kBadRecord, 1},
        BadFile{"space in a data byte", ":01000000 1FE\n" + HexEnd(), PicMemory::kBadRecord, 1},
        BadFile{"between the memories", HexData(0x9000, {1}) + HexEnd(), PicMemory::kOutsideDevice, 1},
        BadFile{"runs past program memory", HexData(0x7FFE, {1, 2, 3}) + HexEnd(), PicMemory::kOutsideDevice, 1},
        BadFile{"runs past the configuration", HexUpper(0x30) + HexData(0x000C, {1, 2, 3}) + HexEnd(),
                PicMemory::kOutsideDevice, 2},
        BadFile{"highest upper address", HexUpper(0xFFFF) + HexData(0xFFF0, std::vector<uint8_t>(16, 0)) + HexEnd(),
                PicMemory::kOutsideDevice, 2},
        BadFile{"upper address wraps to zero in 32 bits", HexUpper(0x8000) + HexData(0x0000, {1}) + HexEnd(),
                PicMemory::kOutsideDevice, 2},
        BadFile{"empty file", "", PicMemory::kNoEndRecord, 0}),
    [](const testing::TestParamInfo<BadFile>& info) { return CaseName(info.param.what); });

TEST(PicMemory, MissingFileIsNotOpened) {
    TempDir dir;
    bool ok = false;
    PicMemory memory("18F4520", &ok, kFiller);
    // A missing file gives kNotOpened.
    EXPECT_EQ(memory.Load(dir.File("missing.hex"), u""), PicMemory::kNotOpened);
}

TEST(PicMemory, KeepsWhatWasStoredBeforeAFailure) {
    TempDir dir;
    bool ok = false;
    PicMemory memory("18F4520", &ok, kFiller);
    // The first record is in range and the second, at 0x9000, is outside.
    const std::string file = dir.Write("part.hex", HexData(0x40, {7}) + HexData(0x9000, {1}) + HexEnd());
    EXPECT_EQ(memory.Load(file, u""), PicMemory::kOutsideDevice);
    // The byte stored before the failing record stays in the image.
    EXPECT_EQ(memory.program.bytes[0x40], 7);
}

}  // namespace
