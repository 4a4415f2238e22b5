// The flat hex image of the LPC2000 programmer: what it reads, refuses
// and logs.
#include "../common/HexText.h"
#include "../common/TempDir.h"

#include "base/QtxDriver.h"
#include "platform/Text.h"
#include "programmers/HexFileReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calvex {
namespace {

// Collects each logged line as UTF-8; the callbacks carry this recorder's address as their
// context, so it has to stay where it was built.
struct LogRecorder {
    std::vector<std::string> lines;
    TQtxDriverCallbacks callbacks;
    LogRecorder() {
        callbacks.context = this;
        callbacks.logLine = [](std::u16string_view text, int32_t, int32_t, void* context) {
            static_cast<LogRecorder*>(context)->lines.push_back(platform::ToUtf8(text));
        };
    }
};

class HexFileReaderTest : public testing::Test {
protected:
    // Writes the text as fw.hex in the temporary directory and reads it back, returning the
    // reader's result: a count of placed bytes or one of its codes.
    int32_t Read(const std::string& content) { return reader.Read(dir.Write("fw.hex", content)); }

    LogRecorder log;
    // Members are built in declaration order, and the driver takes the recorder's callbacks while
    // the reader takes the driver, so this order must hold.
    TQtxDriver driver{&log.callbacks, nullptr, true, false};
    THexFileReader reader{&driver, 0};
    TempDir dir;
};

TEST_F(HexFileReaderTest, ReadsDataUnderBothExtendedAddressForms) {
    // The segment record gives base 0x1000 × 16 = 0x10000, so the byte at 0x0004 lands at 0x10004,
    // and HexUpper(7) then moves 0xFFF0 to 0x7FFF0. The six bytes are 3 + 1 + 2, and the comment
    // line and the CRLF ending are accepted.
    const int32_t count = Read(";comment\n" + HexData(0x0010, {1, 2, 3}) + "\r\n" + HexRecord(2, 0, {0x10, 0x00}) +
                               HexData(0x0004, {4}) + HexUpper(0x0007) + HexData(0xFFF0, {5, 6}) + HexEnd());
    EXPECT_EQ(count, 6);
    uint8_t bytes[4];
    reader.GetData(0x0F, 4, bytes);
    // Address 0x0F was never written and reads as erased 0xFF.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0xFF, 1, 2, 3}));
    reader.GetData(0x10004, 1, bytes);
    EXPECT_EQ(bytes[0], 4);
    reader.GetData(0x7FFF0, 2, bytes);
    EXPECT_EQ(bytes[1], 6);
    EXPECT_TRUE(log.lines.empty());
}

struct Range {
    int64_t first, last;
    bool expected;
};

// HasData is true when a written byte lies in first..last. A reversed range, a negative start, or
// an end past 0x7FFFF gives false even when written bytes lie inside the range.
TEST_F(HexFileReaderTest, HasDataOnlyForWrittenBytesInsideTheImage) {
    ASSERT_EQ(Read(HexData(0x100, {1, 2}) + HexEnd()), 2);
    for (const Range& r :
         {Range{0x100, 0x100, true}, Range{0x0, 0xFF, false}, Range{0x101, 0x200, true}, Range{0x102, 0x7FFFF, false},
          Range{0x101, 0x100, false}, Range{-1, 0x100, false}, Range{0x100, 0x80000, false}})
        EXPECT_EQ(reader.HasData(r.first, r.last), r.expected) << r.first << ".." << r.last;
}

TEST_F(HexFileReaderTest, GetDataOutsideTheImageIsAllErased) {
    ASSERT_EQ(Read(HexData(0x0, {1, 2}) + HexUpper(7) + HexData(0xFFFE, {3}) + HexEnd()), 3);
    uint8_t bytes[4] = {0, 0, 0, 0};
    // A request that runs past the image end comes back wholly erased, including the 3 written at
    // 0x7FFFE. A start of -1 likewise hides the 1 written at address 0.
    reader.GetData(0x7FFFE, 4, bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), std::vector<uint8_t>(4, 0xFF));
    reader.GetData(-1, 2, bytes);
    EXPECT_EQ(bytes[1], 0xFF);
}

struct BadLine {
    const char* what;
    std::string content;  // the end record follows
    // The 1-based line of the fault within content; Line() reports one more because a good data
    // line comes before it.
    int32_t line;
    int32_t code = THexFileReader::kBadLine;
};

class HexFileReaderBadLine : public HexFileReaderTest, public testing::WithParamInterface<BadLine> {};

// The caller names the file, the line and the fault in one message: the
// reader logs nothing of its own.
TEST_P(HexFileReaderBadLine, FailsAtTheLineAndPlacesNothing) {
    EXPECT_EQ(Read(HexData(0x100, {9}) + GetParam().content + HexEnd()), GetParam().code);
    EXPECT_EQ(reader.Line(), GetParam().line + 1);
    EXPECT_TRUE(log.lines.empty());
    // Even the good byte at 0x100, read before the fault, is dropped.
    EXPECT_FALSE(reader.HasData(0, THexFileReader::kImageSize - 1));
}

// The control of the rows past the image: a record that ends on its last
// byte is placed.
TEST_F(HexFileReaderTest, ARecordEndingOnTheLastByteIsPlaced) {
    // 0x70000 + 0xFFF0 + 16 ends exactly at the image size, so the record's last byte is the
    // image's last byte; after a successful read, Line() is 0.
    ASSERT_EQ(Read(HexUpper(7) + HexData(0xFFF0, std::vector<uint8_t>(16, 5)) + HexEnd()), 16);
    EXPECT_EQ(reader.Line(), 0);
    uint8_t last = 0;
    reader.GetData(THexFileReader::kImageSize - 1, 1, &last);
    EXPECT_EQ(last, 5);
}

// A reader for a smaller device refuses what lies past it, and takes what
// ends on its last byte.
TEST_F(HexFileReaderTest, ADeviceEndBoundsThePlacedData) {
    constexpr uint32_t kDeviceEnd = 0x8000;
    // The third argument bounds placed data at 0x8000 instead of the whole image.
    THexFileReader small{&driver, 0, kDeviceEnd};
    EXPECT_EQ(small.Read(dir.Write("a.hex", HexData(0x7FF0, std::vector<uint8_t>(16, 1)) + HexEnd())), 16);
    EXPECT_EQ(small.Read(dir.Write("b.hex", HexData(0x7FF1, std::vector<uint8_t>(16, 1)) + HexEnd())),
              THexFileReader::kOutsideDevice);
    EXPECT_EQ(small.Line(), 1);
    EXPECT_EQ(small.Read(dir.Write("c.hex", HexData(0, {1}) + HexUpper(1) + HexData(0, {2}) + HexEnd())),
              THexFileReader::kOutsideDevice);
    EXPECT_EQ(small.Line(), 3);
    EXPECT_FALSE(small.HasData(0, THexFileReader::kImageSize - 1));
}

// Changes the checksum's last digit, the character just before the record's final one: '0' becomes
// '1' and any other character drops by one, so the record no longer sums correctly.
std::string OffByOne(std::string record) {
    char& last = record[record.size() - 2];
    last = last == '0' ? '1' : static_cast<char>(last - 1);
    return record;
}

// 0xFFF1 + 16 runs one byte past 0x7FFFF, and upper addresses 0xFFFF and 0x8000 put the data far
// beyond the image, so all three are refused as outside the device. Line numbers count from the
// start of content, blank lines included.
INSTANTIATE_TEST_SUITE_P(
    Lines, HexFileReaderBadLine,
    testing::Values(
        BadLine{"one byte past the image end", HexUpper(7) + HexData(0xFFF1, std::vector<uint8_t>(16, 0)), 2,
                THexFileReader::kOutsideDevice},
        BadLine{"highest upper address", HexUpper(0xFFFF) + HexData(0x0000, {1}), 2, THexFileReader::kOutsideDevice},
        BadLine{"upper address of 0x8000", HexUpper(0x8000) + HexData(0x0000, {1}), 2, THexFileReader::kOutsideDevice},
        BadLine{"data after the end record", HexEnd() + HexData(0x10, {1}), 2},
        BadLine{"junk after the end record", HexEnd() + "\n\njunk\n", 4},
        BadLine{"checksum off by one", HexData(0, {1}) + "\n" + OffByOne(HexData(0x10, {1, 2})), 3},
        BadLine{"shorter than a record", ":00000001F\n", 1}, BadLine{"shorter than its count", ":10000000FF\n", 1},
        BadLine{"sign in the count", ":+1000000000FF\n", 1}, BadLine{"letter in a data byte", ":01000000G0FF\n", 1},
        BadLine{"no record mark", HexData(0, {1}) + "01000000FF\n", 2},
        BadLine{"longer than a line", ":" + std::string(1100, '0') + "\n", 1},
        // A damaged address record would leave the data after it at the
        // wrong address, over the vectors at 0.
        BadLine{"linear address checksum off by one", OffByOne(HexUpper(1)) + HexData(0, {1}), 1},
        BadLine{"segment address checksum off by one", HexData(0, {1}) + OffByOne(HexRecord(2, 0, {0x10, 0})), 2},
        BadLine{"letter in a linear address", ":020000040G01F9\n" + HexData(0, {1}), 1},
        BadLine{"letter in a segment address checksum", ":020000021000G0\n" + HexData(0, {1}), 1},
        BadLine{"linear address of three bytes", HexRecord(4, 0, {0, 1, 0}) + HexData(0, {1}), 1}),
    [](const testing::TestParamInfo<BadLine>& info) { return CaseName(info.param.what); });

TEST_F(HexFileReaderTest, MissingFileIsLogged) {
    // Only a file that cannot be opened is logged by the reader itself.
    EXPECT_EQ(reader.Read(dir.File("missing.hex")), THexFileReader::kNotOpened);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Cannot open the specified file"});
}

TEST_F(HexFileReaderTest, ARereadForgetsTheEarlierImage) {
    ASSERT_EQ(Read(HexData(0x20, {1}) + HexEnd()), 1);
    ASSERT_EQ(Read(HexData(0x40, {2}) + HexEnd()), 1);
    // The second read drops 0x20, so only 0x40 holds data.
    EXPECT_FALSE(reader.HasData(0x20, 0x20));
    EXPECT_FALSE(reader.HasData(0, 0x3F));
    EXPECT_TRUE(reader.HasData(0, THexFileReader::kImageSize - 1));
    uint8_t bytes[0x30];
    reader.GetData(0x18, sizeof bytes, bytes);
    std::vector<uint8_t> expected(sizeof bytes, 0xFF);
    // Buffer offset 0x28 is address 0x40; every other byte reads as 0xFF.
    expected[0x40 - 0x18] = 2;
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + sizeof bytes), expected);
}

// A reread that stops at a bad line leaves no byte of the earlier file,
// and none of the refused one.
TEST_F(HexFileReaderTest, AFailedRereadLeavesNothingOfTheEarlierImage) {
    ASSERT_EQ(Read(HexUpper(0x0007) + HexData(0xFF00, {1, 2, 3}) + HexEnd()), 3);
    ASSERT_EQ(Read(HexData(0x10, {4}) + "garbage\n" + HexEnd()), THexFileReader::kBadLine);
    EXPECT_FALSE(reader.HasData(0, THexFileReader::kImageSize - 1));
}

}  // namespace
}  // namespace calvex
