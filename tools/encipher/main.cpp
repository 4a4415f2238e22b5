// encipher <key> <in> <out>: writes the enciphered letter text of <in> to
// <out>. The key may be empty (""); the key filler comes from the
// machine-wide secrets like in the programs that decipher.
#include "Encipher.h"

#include <platform/Settings.h>
#include <platform/Text.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: encipher <key> <in> <out>\n");
        return 2;
    }
    const std::string filler = platform::Settings::Instance().Secret("CipherKeyFiller");
    if (filler.empty())
        std::fprintf(stderr, "encipher: warning: no CipherKeyFiller in the machine-wide keys\n");
    std::string error;
    if (!encipher::EncipherFile(argv[2], argv[3], platform::ToUtf16(argv[1]), filler, error)) {
        std::fprintf(stderr, "encipher: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
