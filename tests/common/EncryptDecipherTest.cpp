// Deciphering in memory and into a file, checked against the independent
// reference decipher and against properties of the cipher.
#include "CipherReference.h"
#include "TempDir.h"

#include <Encipher.h>
#include <Encrypt.h>

#include <platform/Settings.h>
#include <platform/Text.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

// Any 32 characters serve; the programs read theirs from the settings.
const std::string kFiller = "0123456789-abcdefghijklmnopqrstu";

// GetByte returns a negative value once the content is used up, which ends the loop.
std::string ReadAll(TEncrypt& reader) {
    std::string bytes;
    for (int b = reader.GetByte(); b >= 0; b = reader.GetByte())
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

// The product stops handing out bytes at the first 0, while the reference returns every byte.
// Cutting the reference's output at that point makes the two comparable. With no 0 present, find
// gives npos and the whole string is kept.
std::string UpToFirstZero(const std::string& bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

// A fixed seed makes each case reproducible. By default only 'a' to 'p', the letters the encipher
// emits, are drawn; a later last lets other letters in.
std::string RandomLetters(size_t count, unsigned seed, char last = 'p') {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> letter('a', last);
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text.push_back(static_cast<char>(letter(random)));
    return text;
}

// Loads `letters` from a file and deciphers them with `key`.
std::string DecipherLetters(const std::string& letters, const std::string& key,
                            const std::string& filler = kFiller) {
    // The content goes through a file because TEncrypt takes its letters only through LoadFile.
    // EXPECT rather than ASSERT is used because the helper must still return a string.
    TempDir dir;
    TEncrypt reader(filler);
    EXPECT_TRUE(reader.LoadFile(dir.Write("cipher.tdlx", letters)));
    reader.Decipher(Widen(key));
    return ReadAll(reader);
}

// name becomes the test's name through the lambda below and is what PrintTo shows when a case
// fails.
struct KnownAnswerCase {
    std::string name;
    std::string letters;
    std::string key;
    std::string filler;
};

void PrintTo(const KnownAnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class DecipherKnownAnswer : public testing::TestWithParam<KnownAnswerCase> {};

TEST_P(DecipherKnownAnswer, MatchesTheReference) {
    const KnownAnswerCase& c = GetParam();
    EXPECT_EQ(DecipherLetters(c.letters, c.key, c.filler), UpToFirstZero(ReferenceDecipher(c.letters, c.key, c.filler)));
}

// The cases cover an odd length, keys shorter than, equal to and longer than 32, an empty filler,
// key bytes above 0x7F, and letters past 'p' and non-letters. The last two check that both sides
// treat such input alike.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecipherKnownAnswer,
    testing::Values(KnownAnswerCase{"TwoLetters", "kd", "", kFiller},
                    KnownAnswerCase{"OddLength", "abcdefg", "123", kFiller},
                    KnownAnswerCase{"LongEmptyKey", RandomLetters(300, 1), "", kFiller},
                    KnownAnswerCase{"ShortKey", RandomLetters(301, 2), "7", kFiller},
                    KnownAnswerCase{"KeyOf32", RandomLetters(200, 3), "abcdefghijklmnopqrstuvwxyz012345", kFiller},
                    KnownAnswerCase{"KeyOf40", RandomLetters(200, 4), "abcdefghijklmnopqrstuvwxyz0123456789ABCD",
                                    kFiller},
                    KnownAnswerCase{"NoFiller", RandomLetters(120, 5), "x", ""},
                    KnownAnswerCase{"HighKeyBytes", RandomLetters(80, 6), "\xff\x80\x7f", kFiller},
                    KnownAnswerCase{"LettersBeyondP", RandomLetters(90, 7, 'z') + "AZ~", "k", kFiller}),
    [](const testing::TestParamInfo<KnownAnswerCase>& info) { return info.param.name; });

TEST(Decipher, TwoLettersGiveOneByte) {
    // Despite its name, plain holds the two enciphered letters of the single byte 'Q'.
    const std::string plain = encipher::EncipherText("Q", u"k", kFiller);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(DecipherLetters(plain, "k"), "Q");
}

TEST(Decipher, EmptyTextGivesNoByte) {
    EXPECT_EQ(DecipherLetters("", "key"), "");
}

TEST(Decipher, OddLengthPairsTheLastLetterWithZero) {
    // 41 letters give 21 bytes: 20 pairs plus the last letter paired with 0. The assert rules out
    // a 0 in the output, which would cut the product's bytes short and make the comparison fail
    // for a reason other than pairing.
    const std::string letters = RandomLetters(41, 11);
    const std::string reference = ReferenceDecipher(letters, "k", kFiller);
    ASSERT_EQ(reference.size(), 21u);
    ASSERT_EQ(reference.find('\0'), std::string::npos) << "pick another seed";
    EXPECT_EQ(DecipherLetters(letters, "k"), reference);
    // The pairs before the odd letter decipher as without it.
    EXPECT_EQ(DecipherLetters(letters.substr(0, 40), "k"), reference.substr(0, 20));
}

// The 18 letters skipped are the first 9 plain bytes. Each deciphered byte is xored into the key,
// so starting later runs from a different key state and does not give the rest of the text back.
TEST(Decipher, DependsOnEveryEarlierByte) {
    const std::string plain = "line one\nline two\n";
    const std::string letters = encipher::EncipherText(plain, u"", kFiller);
    EXPECT_EQ(DecipherLetters(letters, ""), plain);
    EXPECT_NE(DecipherLetters(letters.substr(18), ""), plain.substr(9));
}

// Characters past the 32nd change nothing, while changing the 32nd changes the output.
TEST(Decipher, KeyUsesItsFirst32CharactersOnly) {
    const std::string letters = RandomLetters(64, 21);
    const std::string key32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    EXPECT_EQ(DecipherLetters(letters, key32 + "6789abcd"), DecipherLetters(letters, key32));
    EXPECT_NE(DecipherLetters(letters, key32), DecipherLetters(letters, key32.substr(0, 31) + "X"));
}

TEST(Decipher, ShortKeyIsFilledUpFromTheFiller) {
    const std::string letters = RandomLetters(64, 22);
    // "ab" plus the first 30 filler characters is the same 32-byte key that "ab" alone is filled
    // up to. An empty key is the filler itself, and the order of key characters matters.
    EXPECT_EQ(DecipherLetters(letters, "ab"), DecipherLetters(letters, "ab" + kFiller.substr(0, 30)));
    EXPECT_EQ(DecipherLetters(letters, ""), DecipherLetters(letters, kFiller));
    EXPECT_NE(DecipherLetters(letters, "ab"), DecipherLetters(letters, "ba"));
}

TEST(Decipher, ZeroByteEndsTheReadableContent) {
    // The 0 sits at index 2. GetByte gives 'A', 'B', then -1, and ReadHex also fails there rather
    // than reading past it.
    const std::string letters = encipher::EncipherText(std::string("AB\0CD", 5), u"z", kFiller);
    TempDir dir;
    TEncrypt reader(kFiller);
    ASSERT_TRUE(reader.LoadFile(dir.Write("z", letters)));
    reader.Decipher(u"z");
    EXPECT_EQ(reader.GetByte(), 'A');
    EXPECT_EQ(reader.GetByte(), 'B');
    EXPECT_EQ(reader.GetByte(), -1);
    int32_t value = 0;
    EXPECT_FALSE(reader.ReadHex(1, &value));
}

TEST(Decipher, ContentIsReadableByGetByteAndReadHex) {
    const std::string letters = encipher::EncipherText(":10FF\r\n", u"", kFiller);
    TempDir dir;
    TEncrypt reader(kFiller);
    ASSERT_TRUE(reader.LoadFile(dir.Write("fw.hexx", letters)));
    // Before Decipher the loaded letters are handed out as they are; Decipher then rewinds to the
    // first letter.
    EXPECT_EQ(reader.GetByte(), letters[0]);  // Decipher starts over from the first letter
    reader.Decipher(u"");
    EXPECT_EQ(reader.GetByte(), ':');
    int32_t value = 0;
    // ReadHex(2) consumes two characters per call: "10" gives 0x10 and "FF" gives 0xFF. GetByte
    // then goes on with the CR and LF after them.
    ASSERT_TRUE(reader.ReadHex(2, &value));
    EXPECT_EQ(value, 0x10);
    ASSERT_TRUE(reader.ReadHex(2, &value));
    EXPECT_EQ(value, 0xFF);
    EXPECT_EQ(ReadAll(reader), "\r\n");
}

TEST(Decipher, WithoutLoadedContentGivesNothing) {
    TEncrypt reader(kFiller);
    // Deciphering with nothing loaded leaves nothing to read.
    reader.Decipher(u"k");
    EXPECT_EQ(reader.GetByte(), -1);
}

// Without an injected filler the object takes the machine-wide secret.
TEST(Decipher, ReadsTheFillerFromTheMachineWideKeys) {
    // The machine root gets a Keys.ini with the filler, and the default-constructed object must
    // decipher as if that filler had been passed in.
    TempDir dir;
    dir.Write("machine/Marnox/Keys.ini", "[Keys]\r\nCipherKeyFiller=" + kFiller + "\r\n");
    platform::Settings::Instance().SetRoots(dir.File("machine"), dir.File("user"));
    const std::string letters = RandomLetters(50, 31);

    TEncrypt reader;
    ASSERT_TRUE(reader.LoadFile(dir.Write("c", letters)));
    reader.Decipher(u"q");
    EXPECT_EQ(ReadAll(reader), DecipherLetters(letters, "q", kFiller));

    // After the entry is removed, the same object deciphers as with an empty filler. So the filler
    // is not fixed when the object is constructed.
    dir.Write("machine/Marnox/Keys.ini", "[Keys]\r\n");
    ASSERT_TRUE(reader.LoadFile(dir.File("c")));
    reader.Decipher(u"q");
    EXPECT_EQ(ReadAll(reader), DecipherLetters(letters, "q", ""));
}

// Each test gets a fresh temporary folder and a cipher object built with the test filler.
class DecipherFile : public testing::Test {
protected:
    TempDir dir_;
    TEncrypt cipher_{kFiller};
};

TEST_F(DecipherFile, WritesThePlainBytesUnchanged) {
    // The text holds CR LF, a lone LF and a byte above 0x7F. DecipherFile writes all of them as
    // they are, unlike LoadFile's reading, which drops the CR of each CR LF pair.
    const std::string plain = "SET_SUPPLY[1] = 5000\r\nWAIT 10\n\xe4\n";
    const std::string source = dir_.Write("T1.tdlx", encipher::EncipherText(plain, u"417", kFiller));
    const std::string target = dir_.File("SelfTest.tdl");
    ASSERT_TRUE(cipher_.DecipherFile(source, target, u"417"));
    EXPECT_EQ(TempDir::Read(target), plain);
}

TEST_F(DecipherFile, EmptiesAnExistingDestination) {
    const std::string source = dir_.Write("s", encipher::EncipherText("new", u"", kFiller));
    // The old content is longer than the new one, so any leftover tail would show in the
    // read-back.
    const std::string target = dir_.Write("d", "old content that is longer");
    ASSERT_TRUE(cipher_.DecipherFile(source, target, u""));
    EXPECT_EQ(TempDir::Read(target), "new");
}

TEST_F(DecipherFile, MissingSourceLeavesTheDestinationAlone) {
    const std::string existing = dir_.Write("existing", "keep me");
    // A missing source returns false, leaves an existing destination untouched, and does not
    // create a new one.
    EXPECT_FALSE(cipher_.DecipherFile(dir_.File("missing.tdlx"), existing, u""));
    EXPECT_EQ(TempDir::Read(existing), "keep me");
    EXPECT_FALSE(cipher_.DecipherFile(dir_.File("missing.tdlx"), dir_.File("new"), u""));
    EXPECT_FALSE(std::filesystem::exists(dir_.File("new")));
}

TEST_F(DecipherFile, UnwritableDestinationFails) {
    const std::string source = dir_.Write("s", encipher::EncipherText("x", u"", kFiller));
    EXPECT_FALSE(cipher_.DecipherFile(source, dir_.File("no/such/folder/out"), u""));
}

TEST_F(DecipherFile, TakesWideNames) {
    const std::string source = dir_.Write("T2.tdlx", encipher::EncipherText("WAIT 1\n", u"9", kFiller));
    const std::u16string wideSource = platform::ToUtf16(source);
    const std::u16string wideTarget = platform::ToUtf16(dir_.File("out.tdl"));
    // The UTF-16 overload takes C strings of the converted paths. A null source returns false.
    ASSERT_TRUE(cipher_.DecipherFile(wideSource.c_str(), wideTarget.c_str(), u"9"));
    EXPECT_EQ(TempDir::Read(dir_.File("out.tdl")), "WAIT 1\n");
    EXPECT_FALSE(cipher_.DecipherFile(nullptr, wideTarget.c_str(), u"9"));
}

}  // namespace
