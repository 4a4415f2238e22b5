/*
 * Each byte's mask comes from KeyMix. It loads the 32 key bytes in pairs into sixteen words and
 * runs a WordStep on each, xoring the step results into M_m. NextMask then xors M_m's two bytes.
 * Both directions xor with that mask, then feed the plain byte into the key, so two objects agree
 * only when they start from the same key and see the same bytes in order.
 */
#include "Pc1Cipher.h"

#include <utility>

namespace {

// Products of two 16-bit words go through 32 bits: promoted to int they
// could overflow.
uint16_t Mul(uint16_t a, uint16_t b) {
    return static_cast<uint16_t>(uint32_t{a} * uint32_t{b});
}

}  // namespace

TPc1Cipher::TPc1Cipher(std::u16string_view keyText, std::string_view keyFiller) {
    size_t k = 0;
    for (; k < kKeySize && k < keyText.size(); ++k)
        Key_m[k] = static_cast<uint8_t>(keyText[k] & 0xFF);
    // The filler starts where the key text stopped; a text of 32 or more characters uses none of
    // it.
    for (size_t f = 0; k < kKeySize && f < keyFiller.size(); ++k, ++f)
        Key_m[k] = static_cast<uint8_t>(keyFiller[f]);
}

uint8_t TPc1Cipher::Decipher(uint8_t cipherByte) {
    const uint8_t plain = cipherByte ^ NextMask();
    FeedBack(plain);
    return plain;
}

uint8_t TPc1Cipher::Encipher(uint8_t plainByte) {
    const uint8_t cipher = plainByte ^ NextMask();
    FeedBack(plainByte);
    return cipher;
}

uint8_t TPc1Cipher::NextMask() {
    KeyMix();
    return static_cast<uint8_t>((M_m >> 8) ^ (M_m & 0xFF));
}

void TPc1Cipher::KeyMix() {
    W_m[0] = static_cast<uint16_t>(Key_m[0] * 256 + Key_m[1]);
    WordStep();
    M_m = R_m;
    // Each later word is its key pair xored with the word before as its step left it.
    for (size_t j = 1; j < W_m.size(); ++j) {
        W_m[j] = static_cast<uint16_t>((Key_m[2 * j] * 256 + Key_m[2 * j + 1]) ^ W_m[j - 1]);
        WordStep();
        M_m ^= R_m;
    }
    I_m = 0;
}

void TPc1Cipher::WordStep() {
    uint16_t d = X_m + I_m;
    uint16_t a = W_m[I_m];
    uint16_t e = 346;
    const uint16_t b = 20021;
    std::swap(a, S_m);
    std::swap(a, d);
    if (a != 0)
        a = Mul(a, b);
    std::swap(a, e);
    if (a != 0) {
        a = Mul(a, S_m);
        e = a + e;
    }
    std::swap(a, S_m);
    a = Mul(a, b);
    d = e + d;
    a = a + 1;
    X_m = d;
    W_m[I_m] = a;
    R_m = a ^ d;
    ++I_m;
}

void TPc1Cipher::FeedBack(uint8_t plainByte) {
    for (uint8_t& k : Key_m)
        k ^= plainByte;
}
