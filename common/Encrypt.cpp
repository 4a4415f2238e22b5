/*
 * TEncrypt keeps one buffer of loaded text with a 0 after it, plus a read position and a remaining
 * count that Rewind resets together. LoadFile fills it from ReadWholeFile, with CR LF turned into
 * LF. GetByte and ReadHex consume from the read position. Decipher maps each letter pair to a byte
 * through TPc1Cipher and swaps the buffer for the result. DecipherFile runs load, decipher and
 * write in that order.
 */
#include "Encrypt.h"

#include "Pc1Cipher.h"

#include <platform/Settings.h>
#include <platform/Text.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& name) {
    FilePtr file(std::fopen(name.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[8192];
    size_t got = 0;
    // fread returns 0 both at end of file and on error, so ferror below tells the two apart.
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    if (std::ferror(file.get()))
        return std::nullopt;
    return bytes;
}

// Text-mode reading of a file written on Windows: CR LF becomes LF; a CR
// on its own stays.
void DropCrBeforeLf(std::vector<uint8_t>& bytes) {
    // Compacts in place: "a\r\nb\r" becomes "a\nb\r".
    size_t out = 0;
    for (size_t in = 0; in < bytes.size(); ++in) {
        if (bytes[in] == '\r' && in + 1 < bytes.size() && bytes[in + 1] == '\n')
            continue;
        bytes[out++] = bytes[in];
    }
    bytes.resize(out);
}

// Value of one letter pair; 16-bit arithmetic, only the low byte is used.
uint8_t LetterPairValue(uint8_t first, uint8_t second) {
    // 'c' then 'f' give 2 * 16 + 5 = 37.
    return static_cast<uint8_t>((first - 'a') * 16 + (second - 'a'));
}

}  // namespace

TEncrypt::TEncrypt() = default;

TEncrypt::TEncrypt(std::string keyFiller) : KeyFiller_m(std::move(keyFiller)) {}

bool TEncrypt::LoadFile(const char16_t* name) {
    return LoadFile(platform::ToUtf8(platform::FromNullable(name)));
}

bool TEncrypt::LoadFile(const std::string& utf8Name) {
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(utf8Name);
    // Sizes from INT32_MAX up are refused, as the length is kept in an int32_t.
    if (!bytes || bytes->size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    DropCrBeforeLf(*bytes);
    const auto length = static_cast<int32_t>(bytes->size());
    bytes->push_back(0);
    // The buffer is replaced only here, so a failed load leaves the earlier content.
    Buffer_m = std::move(*bytes);
    Rewind(length);
    return true;
}

int TEncrypt::GetByte() {
    if (Remaining_m <= 0)
        return -1;
    --Remaining_m;
    return Buffer_m[ReadPos_m++];
}

bool TEncrypt::ReadHex(int n, int32_t* value) {
    // n = 0 succeeds with value 0 and consumes nothing; "1A2g" with n = 4 gives 0x1A2 and consumes
    // all four.
    if (n < 0 || n > Remaining_m || value == nullptr)
        return false;
    // strtol needs a terminated text; a copy keeps it within the n bytes.
    const std::string digits(reinterpret_cast<const char*>(Buffer_m.data() + ReadPos_m), static_cast<size_t>(n));
    *value = static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 16));
    ReadPos_m += static_cast<size_t>(n);
    Remaining_m -= n;
    return true;
}

void TEncrypt::Decipher(std::u16string_view keyText) {
    TPc1Cipher cipher(keyText, KeyFiller());
    size_t textLength = 0;
    // The text is taken from the start of the buffer, not from the read position, and ends at
    // Length_m or at the first 0 byte.
    while (textLength < static_cast<size_t>(Length_m) && Buffer_m[textLength] != 0)
        ++textLength;

    std::vector<uint8_t> plain;
    plain.reserve((textLength + 1) / 2 + 1);
    for (size_t i = 0; i < textLength; i += 2) {
        // A final odd letter pairs with the terminating 0.
        const uint8_t second = i + 1 < textLength ? Buffer_m[i + 1] : 0;
        plain.push_back(cipher.Decipher(LetterPairValue(Buffer_m[i], second)));
    }

    // Deciphered bytes after the first 0 stay in the buffer but lie past the readable length.
    int32_t readable = 0;
    while (readable < static_cast<int32_t>(plain.size()) && plain[static_cast<size_t>(readable)] != 0)
        ++readable;
    plain.push_back(0);
    Buffer_m = std::move(plain);
    Rewind(readable);
}

bool TEncrypt::DecipherFile(const char16_t* source, const char16_t* destination, std::u16string_view keyText) {
    return DecipherFile(platform::ToUtf8(platform::FromNullable(source)),
                        platform::ToUtf8(platform::FromNullable(destination)), keyText);
}

bool TEncrypt::DecipherFile(const std::string& utf8Source, const std::string& utf8Destination,
                            std::u16string_view keyText) {
    if (!LoadFile(utf8Source))
        return false;
    // Opened only after a successful load, so an unreadable source never creates the destination.
    FilePtr out(std::fopen(utf8Destination.c_str(), "wb"));
    if (!out)
        return false;
    Decipher(keyText);
    const size_t count = static_cast<size_t>(Remaining_m);
    const bool written = std::fwrite(Buffer_m.data() + ReadPos_m, 1, count, out.get()) == count;
    ReadPos_m += count;
    Remaining_m = 0;
    // release hands the file to fclose so that FilePtr does not close it again. A failing close,
    // which can report buffered write errors, also fails the call.
    return std::fclose(out.release()) == 0 && written;
}

std::string TEncrypt::KeyFiller() const {
    if (KeyFiller_m)
        return *KeyFiller_m;
    // Read from the settings on every call when no filler was given.
    return platform::Settings::Instance().Secret("CipherKeyFiller");
}

void TEncrypt::Rewind(int32_t length) {
    Length_m = length;
    Remaining_m = length;
    ReadPos_m = 0;
}
