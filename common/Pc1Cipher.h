// PC1 stream cipher with a 256-bit key. Each byte is masked with a value
// drawn from the key, and every key byte is then xored with the plain byte,
// so a byte can only be deciphered after all bytes before it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

class TPc1Cipher {
public:
    static constexpr size_t kKeySize = 32;

    // Key: the key text followed by the filler, cut to kKeySize characters;
    // each key byte is the low 8 bits of its character. A shorter total
    // leaves the remaining key bytes 0.
    TPc1Cipher(std::u16string_view keyText, std::string_view keyFiller);

    uint8_t Decipher(uint8_t cipherByte);
    uint8_t Encipher(uint8_t plainByte);

private:
    uint8_t NextMask();
    void KeyMix();
    void WordStep();
    void FeedBack(uint8_t plainByte);

    std::array<uint8_t, kKeySize> Key_m{};
    std::array<uint16_t, 16> W_m{};
    uint16_t X_m = 0;  // sum carried from step to step
    uint16_t S_m = 0;  // scratch word that survives between steps
    uint16_t R_m = 0;  // result of the last word step
    uint16_t I_m = 0;  // index of the next word step
    uint16_t M_m = 0;  // result of the last key mix
};
