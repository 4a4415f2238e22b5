// A second, independently written decipher of the file cipher, used to
// produce the expected answers for the product code.
#pragma once

#include <string>

// Deciphers the whole letter text (a final odd letter pairs with a 0) and
// returns every output byte, 0 bytes included. The key is keyText followed
// by filler, cut to 32 bytes and padded with 0.
std::string ReferenceDecipher(const std::string& letters, const std::string& keyText, const std::string& filler);

// Letters as the cipher's input: from the bytes of `text` widened one by one.
std::u16string Widen(const std::string& text);
