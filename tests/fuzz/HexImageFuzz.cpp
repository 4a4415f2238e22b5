// Feeds any file to the two hex loaders: PicMemory plain, PicMemory through
// the decipher (the input enciphered first, and the input taken as cipher
// text), and the flat reader. Images must stay in bounds and consistent.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "Encipher.h"
#include "PicMemory.h"
#include "programmers/HexFileReader.h"

namespace {

const std::string kFiller = "fuzzfillerfuzzfillerfuzzfiller12";

// The two files every input is written to, overwritten by the next input
// and removed when the run ends.
struct TempFiles {
    const std::string plain = Name(".hex");
    const std::string cipher = Name(".bin");
    ~TempFiles() {
        std::remove(plain.c_str());
        std::remove(cipher.c_str());
    }
    // In memory where the system offers it: the files are the loaders'
    // only way in, and a disk made them a third of the run.
    static std::string Name(const char* extension) {
        const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(folder) + "/hex_image_fuzz." + std::to_string(getpid()) + extension;
    }
};

void Write(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

void Check(const PicImage& image) {
    if (image.first < -1 || image.last < 0) std::abort();
    if (image.first >= 0 && (image.first > image.last || static_cast<size_t>(image.last) >= image.bytes.size()))
        std::abort();
}

// One memory per device for the whole run, as the programmer keeps one:
// each load must forget the one before.
PicMemory& Memory(const char* device) {
    static std::map<std::string, std::unique_ptr<PicMemory>> memories;
    std::unique_ptr<PicMemory>& memory = memories[device];
    if (!memory) {
        bool ok = false;
        memory = std::make_unique<PicMemory>(device, &ok, kFiller);
        if (!ok) std::abort();
    }
    return *memory;
}

void LoadPic(const char* device, const std::string& file) {
    PicMemory& memory = Memory(device);
    const int32_t r = memory.Load(file, u"key");
    if (r < 0 || r > PicMemory::kNoDevice) std::abort();
    Check(memory.program);
    Check(memory.eeprom);
    Check(memory.config);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    static const TempFiles files;
    const std::string& plain = files.plain;
    const std::string& cipher = files.cipher;
    Write(plain, input);
    for (const char* device : {"PIC16F877A", "PIC18F4520", "PIC24F32KA304", "PIC24HJ256GP610A"}) LoadPic(device, plain);
    Write(cipher, encipher::EncipherText(input, u"key", kFiller));
    LoadPic("PIC18F4520", cipher);
    Write(cipher, input);
    LoadPic("PIC16F877A", cipher);

    static calvex::THexFileReader reader(nullptr, 0);
    const int32_t count = reader.Read(plain);
    if (count < calvex::THexFileReader::kOutsideDevice || count > static_cast<int32_t>(size)) std::abort();
    uint8_t bytes[16];
    reader.GetData(0x7FFF8, 16, bytes);
    reader.HasData(0, 0x7FFFF);
    return 0;
}
