#include "CipherReference.h"

#include <cstdint>

namespace {

// One word step of the key mix in closed form. With w the old word, i the
// index, x the carried sum and s the kept scratch word:
//   new w = w * 20021 + 1
//   new x = 346 * w + (x + i) * 20021 + s
//   new s = 346 * w
// and the step's result is new w xor new x (all modulo 2^16).
struct MixState {
    uint32_t words[16] = {};
    uint32_t sum = 0;
    uint32_t kept = 0;

    uint32_t Step(uint32_t i) {
        const uint32_t w = words[i];
        sum = (346 * w + ((sum + i) & 0xFFFF) * 20021 + kept) & 0xFFFF;
        kept = (346 * w) & 0xFFFF;
        words[i] = (w * 20021 + 1) & 0xFFFF;
        return words[i] ^ sum;
    }
};

}  // namespace

std::string ReferenceDecipher(const std::string& letters, const std::string& keyText, const std::string& filler) {
    uint32_t key[32] = {};
    const std::string keyChars = (keyText + filler).substr(0, 32);
    for (size_t k = 0; k < keyChars.size(); ++k)
        key[k] = static_cast<unsigned char>(keyChars[k]);

    MixState state;
    std::string out;
    for (size_t pos = 0; pos < letters.size(); pos += 2) {
        const int high = static_cast<unsigned char>(letters[pos]) - 'a';
        const int low = (pos + 1 < letters.size() ? static_cast<unsigned char>(letters[pos + 1]) : 0) - 'a';
        const uint32_t enciphered = static_cast<uint32_t>(high * 16 + low) & 0xFF;

        uint32_t mix = 0;
        for (uint32_t j = 0; j < 16; ++j) {
            uint32_t word = key[2 * j] * 256 + key[2 * j + 1];
            if (j > 0)
                word ^= state.words[j - 1];
            state.words[j] = word;
            mix ^= state.Step(j);
        }
        const uint32_t plain = (enciphered ^ (mix >> 8) ^ mix) & 0xFF;
        for (uint32_t& k : key)
            k ^= plain;
        out.push_back(static_cast<char>(plain));
    }
    return out;
}

std::u16string Widen(const std::string& text) {
    std::u16string wide;
    for (char c : text)
        wide.push_back(static_cast<unsigned char>(c));
    return wide;
}
