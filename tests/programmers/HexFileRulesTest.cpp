// Every loader of hex images reads a file the same way: the PIC image (the
// PIC programmer and the heads' firmware) and the flat image of the LPC2000
// programmer. A record is checked whole before its type places anything; a
// file they cannot place is refused at its line and places nothing.
#include "../common/HexText.h"
#include "../common/TempDir.h"

#include "PicMemory.h"
#include "base/QtxDriver.h"
#include "platform/Text.h"
#include "programmers/HexFileReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace calvex {
namespace {

// A device whose program memory covers the addresses of the cases below
// (0x55800 bytes) and still lies within the flat image.
constexpr char kDevice[] = "PIC24HJ256GP610A";

struct Placed {
    uint32_t address;
    uint8_t value;
};

struct HexCase {
    const char* what;
    std::string content;
    std::optional<int32_t> refusedAt;  // the line of the refusal; none when read
    std::vector<Placed> placed;        // where a read file's bytes land
};

void PrintTo(const HexCase& c, std::ostream* os) { *os << c.what; }

// `record` with one more added to the type byte and its checksum kept, as
// a single damaged byte leaves it.
std::string DamagedType(std::string record, int by) {
    const int type = std::stoi(record.substr(7, 2), nullptr, 16) + by;
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", type);
    record.replace(7, 2, digits);
    return record;
}

// `record` with its type changed and the checksum made good again.
std::string Retyped(const std::string& record, int type) {
    const std::string digits = record.substr(9, record.size() - 12);
    std::vector<uint8_t> data;
    for (size_t i = 0; i < digits.size(); i += 2)
        data.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return HexRecord(type, static_cast<uint32_t>(std::stoi(record.substr(3, 4), nullptr, 16)), data);
}

std::string WithTrailing(std::string record, const std::string& tail) {
    record.insert(record.size() - 1, tail);
    return record;
}

class HexFileRules : public testing::TestWithParam<HexCase> {
protected:
    std::string File() { return dir.Write("fw.hex", GetParam().content); }
    TempDir dir;
};

TEST_P(HexFileRules, PicImageReadsOrRefusesAtTheLine) {
    const HexCase& c = GetParam();
    bool ok = false;
    PicMemory memory(kDevice, &ok);
    ASSERT_TRUE(ok);
    const int32_t result = memory.Load(File(), u"");
    if (c.refusedAt) {
        EXPECT_EQ(result, PicMemory::kBadRecord);
        EXPECT_EQ(memory.GetLine(), *c.refusedAt);
        EXPECT_FALSE(memory.program.HasData());
        return;
    }
    ASSERT_EQ(result, PicMemory::kLoaded);
    EXPECT_EQ(memory.program.first, static_cast<int32_t>(c.placed.front().address));
    for (const Placed& p : c.placed) EXPECT_EQ(memory.program.bytes.at(p.address), p.value) << std::hex << p.address;
}

TEST_P(HexFileRules, FlatImageReadsOrRefusesAtTheLine) {
    const HexCase& c = GetParam();
    std::vector<std::string> logged;
    TQtxDriverCallbacks callbacks;
    callbacks.context = &logged;
    callbacks.logLine = [](std::u16string_view text, int32_t, int32_t, void* context) {
        static_cast<std::vector<std::string>*>(context)->push_back(platform::ToUtf8(text));
    };
    TQtxDriver driver{&callbacks, nullptr, true, false};
    THexFileReader reader(&driver, 0);
    const int32_t result = reader.Read(File());
    if (c.refusedAt) {
        EXPECT_EQ(result, THexFileReader::kBadLine);
        EXPECT_EQ(reader.Line(), *c.refusedAt);
        EXPECT_TRUE(logged.empty());
        EXPECT_FALSE(reader.HasData(0, THexFileReader::kImageSize - 1));
        return;
    }
    EXPECT_GE(result, static_cast<int32_t>(c.placed.size()));
    EXPECT_TRUE(logged.empty());
    EXPECT_FALSE(reader.HasData(0, c.placed.front().address - 1));
    for (const Placed& p : c.placed) {
        uint8_t value = 0;
        reader.GetData(p.address, 1, &value);
        EXPECT_EQ(value, p.value) << std::hex << p.address;
    }
}

const std::string kUpper = HexUpper(0x0004);  // data after it from 0x40000 on

INSTANTIATE_TEST_SUITE_P(
    Files, HexFileRules,
    testing::Values(
        HexCase{"data records read", HexData(0x10, {1, 2}) + HexData(0x12, {3}) + HexEnd(), {}, {{0x10, 1}, {0x12, 3}}},
        HexCase{"linear address", kUpper + HexData(0x10, {7}) + HexEnd(), {}, {{0x40010, 7}}},
        HexCase{"segment address", HexRecord(2, 0, {0x01, 0x00}) + HexData(0x4, {5}) + HexEnd(), {}, {{0x1004, 5}}},
        HexCase{"start addresses are no data",
                HexRecord(3, 0, {0, 0, 1, 0}) + HexRecord(5, 0, {0, 0, 2, 0}) + HexData(0x20, {6}) + HexEnd(),
                {},
                {{0x20, 6}}},
        HexCase{"overlap with the same bytes",
                HexData(0x10, {1, 2, 3}) + HexData(0x11, {2, 3}) + HexEnd(),
                {},
                {{0x10, 1}, {0x11, 2}, {0x12, 3}}},
        HexCase{"trailing blanks", WithTrailing(HexData(0x30, {4}), "  ") + HexEnd(), {}, {{0x30, 4}}},
        // A damaged type is caught by the checksum before it decides anything:
        // skipped, the data after it would land at 0 over the vectors.
        HexCase{"linear type damaged to six", DamagedType(kUpper, 2) + HexData(0x10, {7}) + HexEnd(), 1, {}},
        HexCase{"start address type damaged", DamagedType(HexRecord(5, 0, {0, 0, 1, 0}), 1) + HexEnd(), 1, {}},
        HexCase{"type six with a good checksum", HexData(0, {1}) + Retyped(kUpper, 6) + HexEnd(), 2, {}},
        HexCase{"type 0xFF with a good checksum", HexData(0, {1}) + HexRecord(0xFF, 0, {}) + HexEnd(), 2, {}},
        HexCase{"segment address of three bytes", HexRecord(2, 0, {0, 1, 0}) + HexData(0, {1}) + HexEnd(), 1, {}},
        HexCase{"end record with data", HexData(0, {1}) + HexRecord(1, 0, {0}), 2, {}},
        HexCase{"only an end record", HexEnd(), 1, {}},
        HexCase{"only empty data records", HexData(0x10, {}) + HexEnd(), 2, {}},
        HexCase{"only comments and addresses", ";built today\n" + kUpper + HexEnd(), 3, {}},
        HexCase{"overlap with other bytes",
                HexData(0x10, {1, 2, 3}) + HexData(0x40, {8}) + HexData(0x12, {9}) + HexEnd(),
                3,
                {}},
        HexCase{"overlap under two address forms",
                kUpper + HexData(0, {1}) + HexRecord(2, 0, {0x40, 0x00}) + HexData(0, {2}) + HexEnd(),
                4,
                {}},
        HexCase{"text after the checksum", WithTrailing(HexData(0, {1}), "zz") + HexEnd(), 1, {}},
        // The end record closes the image: blank lines may follow it, nothing else.
        HexCase{"blank lines after the end record", HexData(0x10, {1}) + HexEnd() + "\n\r\n\n", {}, {{0x10, 1}}},
        HexCase{"data after the end record", HexData(0x10, {1}) + HexEnd() + HexData(0x20, {2}), 3, {}},
        HexCase{"junk after the end record", HexData(0x10, {1}) + HexEnd() + "\n junk\n", 4, {}},
        HexCase{"a comment after the end record", HexData(0x10, {1}) + HexEnd() + ";later\n", 3, {}},
        HexCase{"a second end record", HexData(0x10, {1}) + HexEnd() + HexEnd(), 3, {}}),
    [](const testing::TestParamInfo<HexCase>& info) { return CaseName(info.param.what); });

}  // namespace
}  // namespace calvex
