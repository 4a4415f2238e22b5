/*
 * Enciphers bytes with TPc1Cipher and spells each result as two letters; EncipherFile reads the
 * whole input, enciphers it through EncipherText and writes the letters.
 */
#include "Encipher.h"

#include <Pc1Cipher.h>

#include <fstream>
#include <iterator>

namespace encipher {

std::string EncipherText(std::string_view plain, std::u16string_view keyText, std::string_view keyFiller) {
    TPc1Cipher cipher(keyText, keyFiller);
    std::string letters;
    letters.reserve(plain.size() * 2);
    for (char c : plain) {
        const uint8_t value = cipher.Encipher(static_cast<uint8_t>(c));
        // Each nibble becomes one of 'a' to 'p', so an enciphered value of 0x3C gives "dm".
        letters.push_back(static_cast<char>('a' + (value >> 4)));
        letters.push_back(static_cast<char>('a' + (value & 0x0F)));
    }
    return letters;
}

bool EncipherFile(const std::string& input, const std::string& output, std::u16string_view keyText,
                  std::string_view keyFiller, std::string& error) {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        error = "cannot open " + input;
        return false;
    }
    // An empty input gives an empty output file.
    const std::string plain{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        error = "cannot read " + input;
        return false;
    }
    // The output is truncated at open, so a failed write leaves it empty or partial; a failed open
    // skips the write and fails the check after close.
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    const std::string letters = EncipherText(plain, keyText, keyFiller);
    if (out)
        out.write(letters.data(), static_cast<std::streamsize>(letters.size()));
    out.close();
    if (!out) {
        error = "cannot write " + output;
        return false;
    }
    return true;
}

}  // namespace encipher
