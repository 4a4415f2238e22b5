// Loading files and handing out bytes and hexadecimal fields.
#include "TempDir.h"

#include <Encrypt.h>

#include <platform/Text.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Hands out bytes until GetByte returns a negative value.
std::string ReadAll(TEncrypt& reader) {
    std::string bytes;
    for (int b = reader.GetByte(); b >= 0; b = reader.GetByte())
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

// The bytes written to the file and the bytes GetByte must hand back.
struct CrLfCase {
    std::string file;
    std::string read;
};

class LoadFileText : public testing::TestWithParam<CrLfCase> {};

// Only a CR directly followed by LF is dropped. A lone CR, a CR at the very end, and the first CR
// of "\r\r\n" stay, and 0 and 0xFF bytes pass through.
TEST_P(LoadFileText, DropsTheCrOfEachCrLfPairOnly) {
    TempDir dir;
    TEncrypt reader("");
    ASSERT_TRUE(reader.LoadFile(dir.Write("f.txt", GetParam().file)));
    EXPECT_EQ(ReadAll(reader), GetParam().read);
    EXPECT_EQ(reader.GetByte(), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadFileText,
                         testing::Values(CrLfCase{"ab\r\ncd\r\n", "ab\ncd\n"}, CrLfCase{"a\rb\n", "a\rb\n"},
                                         CrLfCase{"\r\r\n", "\r\n"}, CrLfCase{"end\r", "end\r"},
                                         CrLfCase{"", ""}, CrLfCase{std::string("a\0b\xff", 4), std::string("a\0b\xff", 4)}));

TEST(LoadFile, EmptyFileGivesNoByteAtOnce) {
    TempDir dir;
    TEncrypt reader("");
    // An empty file still loads. Nothing is readable, and the failing ReadHex leaves value at its
    // old 7.
    ASSERT_TRUE(reader.LoadFile(dir.Write("empty", "")));
    EXPECT_EQ(reader.GetByte(), -1);
    int32_t value = 7;
    EXPECT_FALSE(reader.ReadHex(1, &value));
    EXPECT_EQ(value, 7);
}

TEST(LoadFile, NewObjectHasNothingToRead) {
    TEncrypt reader("");
    EXPECT_EQ(reader.GetByte(), -1);
}

TEST(LoadFile, FailureKeepsContentAndPosition) {
    TempDir dir;
    TEncrypt reader("");
    ASSERT_TRUE(reader.LoadFile(dir.Write("f", "xyz")));
    EXPECT_EQ(reader.GetByte(), 'x');
    // Each of these loads fails: a missing file, a null name, and a folder. After them the earlier
    // content is still there and reading goes on after the 'x' already taken.
    EXPECT_FALSE(reader.LoadFile(dir.File("missing")));
    EXPECT_FALSE(reader.LoadFile(static_cast<const char16_t*>(nullptr)));
    EXPECT_FALSE(reader.LoadFile(dir.File("")));  // a folder opens but cannot be read
    EXPECT_EQ(ReadAll(reader), "yz");
}

// Loading shorter content after longer content, and the other way round, both replace the content
// fully and start reading from its first byte.
TEST(LoadFile, ReplacesContentOfAnySizeAndRewinds) {
    TempDir dir;
    TEncrypt reader("");
    ASSERT_TRUE(reader.LoadFile(dir.Write("short", "ab")));
    EXPECT_EQ(reader.GetByte(), 'a');
    ASSERT_TRUE(reader.LoadFile(dir.Write("long", "0123456789")));
    EXPECT_EQ(ReadAll(reader), "0123456789");
    ASSERT_TRUE(reader.LoadFile(dir.Write("short", "ab")));
    EXPECT_EQ(ReadAll(reader), "ab");
}

TEST(LoadFile, TakesWideNamesBeyondAscii) {
    TempDir dir;
    // The name holds non-ASCII characters in UTF-8. It is converted to UTF-16 for the wide
    // overload.
    const std::string file = dir.Write("F\xC3\xBCr\xE2\x82\xAC.hex", "ok");
    TEncrypt reader("");
    ASSERT_TRUE(reader.LoadFile(platform::ToUtf16(file).c_str()));
    EXPECT_EQ(ReadAll(reader), "ok");
}

// One ReadHex case: the text, how many characters to read, the expected success and value, and
// what remains afterwards.
struct HexCase {
    std::string text;
    int n;
    bool ok;
    int32_t value;
    std::string left;  // what GetByte hands out afterwards
};

class ReadHex : public testing::TestWithParam<HexCase> {};

TEST_P(ReadHex, ReadsAndConsumesNCharacters) {
    const HexCase& c = GetParam();
    TempDir dir;
    TEncrypt reader("");
    ASSERT_TRUE(reader.LoadFile(dir.Write("h", c.text)));
    // A value no case expects, so the check can tell when a failed call left it unwritten.
    int32_t value = -12345;
    EXPECT_EQ(reader.ReadHex(c.n, &value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : -12345);
    EXPECT_EQ(ReadAll(reader), c.left);
}

// Exactly n characters are consumed whenever n fit. A non-hex character stops the digits from
// counting: "G1" gives 0, "2G" gives 2. ReadHex fails only if fewer than n characters remain or n
// is negative. n = 0 succeeds with 0 and consumes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, ReadHex,
                         testing::Values(HexCase{"1F", 2, true, 31, ""}, HexCase{"G1", 2, true, 0, ""},
                                         HexCase{"1FG", 2, true, 31, "G"}, HexCase{"1F3", 2, true, 31, "3"},
                                         HexCase{"ff00", 4, true, 0xFF00, ""}, HexCase{"2G", 2, true, 2, ""},
                                         HexCase{"1", 2, false, 0, "1"}, HexCase{"", 1, false, 0, ""},
                                         HexCase{"12", -1, false, 0, "12"}, HexCase{"12", 0, true, 0, "12"},
                                         HexCase{"10203040", 8, true, 0x10203040, ""}));

// The digits end where the buffer ends: nothing behind them is read.
TEST(ReadHexAtEnd, StopsAtTheLastByte) {
    TempDir dir;
    TEncrypt reader("");
    ASSERT_TRUE(reader.LoadFile(dir.Write("h", "ab1")));
    // The second, shorter content replaces "ab1". After the "7" the next ReadHex fails instead of
    // reaching the earlier file's remaining bytes.
    ASSERT_TRUE(reader.LoadFile(dir.Write("h2", "7")));
    int32_t value = 0;
    EXPECT_TRUE(reader.ReadHex(1, &value));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(reader.ReadHex(1, &value));
}

}  // namespace
