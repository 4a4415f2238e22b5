// The enciphering direction of the file cipher, which the programs never
// need: it produces the letter text that TEncrypt deciphers.
#pragma once

#include <string>
#include <string_view>

namespace encipher {

// Two letters per plain byte, 'a' + high nibble then 'a' + low nibble.
std::string EncipherText(std::string_view plain, std::u16string_view keyText, std::string_view keyFiller);

// Reads `input` as raw bytes and writes its letter text to `output`;
// false with `error` set when a file cannot be read or written.
bool EncipherFile(const std::string& input, const std::string& output, std::u16string_view keyText,
                  std::string_view keyFiller, std::string& error);

}  // namespace encipher
