// Reader of data files that may be stored enciphered (self-test scripts,
// hex files). The file is loaded whole, optionally deciphered in memory,
// and then handed out byte by byte or as hexadecimal fields; or it is
// deciphered straight into a second file.
//
// Enciphered text holds two lower-case letters per plain byte, high nibble
// first, each as 'a' + nibble.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TEncrypt {
public:
    // The key filler comes from the machine-wide secrets ("CipherKeyFiller").
    TEncrypt();
    // The key filler is given (tools and tests).
    explicit TEncrypt(std::string keyFiller);

    // Reads the whole file as text: the CR of each CR LF pair is dropped, as
    // the files were written on Windows. False when the file cannot be read;
    // the earlier content is then kept. A null name reads as an empty name.
    bool LoadFile(const char16_t* name);
    bool LoadFile(const std::string& utf8Name);

    // Next byte (0 to 255), or -1 when none remains.
    int GetByte();

    // Reads the next n characters as one hexadecimal number (strtol rules:
    // the digits up to the first non-digit count) and consumes all n. False,
    // with nothing consumed, when fewer than n remain or n is negative.
    bool ReadHex(int n, int32_t* value);

    // Replaces the content by its deciphered bytes and rewinds. The readable
    // content ends at the first deciphered 0 byte.
    void Decipher(std::u16string_view keyText);

    // Loads `source`, deciphers it and writes the bytes to `destination` as
    // they are (no line-end translation). False when the source cannot be
    // read (the destination is then untouched) or the destination cannot be
    // written.
    bool DecipherFile(const char16_t* source, const char16_t* destination, std::u16string_view keyText);
    bool DecipherFile(const std::string& utf8Source, const std::string& utf8Destination,
                      std::u16string_view keyText);

private:
    std::string KeyFiller() const;
    void Rewind(int32_t length);

    int32_t Length_m = 0;
    // Length_m bytes and a terminating 0; empty before the first load.
    std::vector<uint8_t> Buffer_m;
    // Index into Buffer_m of the next byte to hand out.
    size_t ReadPos_m = 0;
    int32_t Remaining_m = 0;
    std::optional<std::string> KeyFiller_m;
};
