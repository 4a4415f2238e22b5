// The fixture tool's enciphering direction: its output is what the
// decipher reads back.
#include "CipherReference.h"
#include "TempDir.h"

#include <Encipher.h>
#include <Encrypt.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Exactly 32 characters, the length the key is cut or filled to.
const std::string kFiller = "zyxwvutsrqponmlkjihgfedcba987654";

// Byte values 1 to 255, twice over (510 bytes). Zero is left out because a 0 byte ends the
// readable content when deciphering. Each plain byte is mixed into the key, so the second copy is
// enciphered under a changed key.
std::string AllNonZeroBytes() {
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes + bytes;
}

class EncipherRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(EncipherRoundTrip, ReferenceAndProductDecipherGiveThePlainBack) {
    const std::string plain = AllNonZeroBytes();
    const std::string letters = encipher::EncipherText(plain, Widen(GetParam()), kFiller);
    // Every plain byte becomes two letters, one per 4-bit half. That is why the letters must all
    // lie in 'a' to 'p', as the reference decipher reads them as high * 16 + low.
    ASSERT_EQ(letters.size(), plain.size() * 2);
    EXPECT_EQ(letters.find_first_not_of("abcdefghijklmnop"), std::string::npos);
    EXPECT_EQ(ReferenceDecipher(letters, GetParam(), kFiller), plain);

    // The same round trip through files: EncipherFile writes the letters, and the product's
    // DecipherFile must write the plain bytes back unchanged.
    TempDir dir;
    const std::string input = dir.Write("plain.hex", plain);
    const std::string output = dir.File("cipher.hexx");
    std::string error;
    ASSERT_TRUE(encipher::EncipherFile(input, output, Widen(GetParam()), kFiller, error)) << error;
    const std::string target = dir.File("back.hex");
    TEncrypt cipher(kFiller);
    ASSERT_TRUE(cipher.DecipherFile(output, target, Widen(GetParam())));
    EXPECT_EQ(TempDir::Read(target), plain);
}

// The keys cover an empty key (all filler), a short one, exactly 32 characters, and one longer
// than 32, which is cut.
INSTANTIATE_TEST_SUITE_P(Keys, EncipherRoundTrip,
                         testing::Values("", "417", "a key of exactly thirty-two char", "a key that is much longer than thirty-two characters"));

TEST(EncipherFile, ReportsUnreadableInputAndUnwritableOutput) {
    TempDir dir;
    std::string error;
    // A missing input returns false, names the path in the error, and creates no output file.
    EXPECT_FALSE(encipher::EncipherFile(dir.File("missing"), dir.File("out"), u"", kFiller, error));
    EXPECT_NE(error.find("missing"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));

    const std::string input = dir.Write("in", "abc");
    // An output path inside folders that do not exist fails, and the error names that path.
    EXPECT_FALSE(encipher::EncipherFile(input, dir.File("no/folder/out"), u"", kFiller, error));
    EXPECT_NE(error.find("no/folder/out"), std::string::npos);
}

}  // namespace
