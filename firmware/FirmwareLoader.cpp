/*
 * Loads a hex file for a named processor into a PicMemory and copies what a download needs into a
 * FirmwareImage. The other two functions turn the load's result code into messages. An unknown
 * device skips reading the file and gives kNoDevice. On success, the program and EEPROM byte
 * vectors are moved out of the memory object, which is released on return.
 */
#include "FirmwareLoader.h"

#include <memory>

#include "FirmwareStrings.h"
#include "PicMemory.h"

namespace firmware {

LoadedFirmware LoadFirmware(std::string_view deviceName, const std::string& path, std::u16string_view key,
                            const std::optional<std::string>& keyFiller) {
    bool known = false;
    // The constructor sets known to say whether it recognises the device name. The key filler is
    // passed only when the caller supplies one.
    auto memory = keyFiller ? std::make_unique<PicMemory>(deviceName, &known, *keyFiller)
                            : std::make_unique<PicMemory>(deviceName, &known);
    LoadedFirmware loaded;
    loaded.code = known ? memory->Load(path, key) : PicMemory::kNoDevice;
    // On failure, only the code and the memory object's line number are filled in. The comment and
    // image keep their defaults, such as lowestProgramAddress -1.
    if (loaded.code != PicMemory::kLoaded) {
        loaded.line = memory->GetLine();
        return loaded;
    }
    loaded.comment = memory->GetComment();
    FirmwareImage& image = loaded.image;
    image.family = memory->GetFamily();
    image.programSize = memory->GetProgramSize();
    image.eepromSize = memory->GetEepromSize();
    image.firstWritableAddress = memory->GetFirstWritableAddress();
    image.lowestProgramAddress = memory->program.first;
    image.highestProgramAddress = memory->program.last;
    // DownloadRunner refuses an image whose lowest EEPROM address is not -1.
    image.lowestEepromAddress = memory->eeprom.first;
    image.program = std::move(memory->program.bytes);
    image.eeprom = std::move(memory->eeprom.bytes);
    return loaded;
}

// kLoaded maps to an empty string. Any code not listed, kNoDevice included, gets the
// unknown-device text.
std::string LoadFailureText(int32_t code) {
    switch (code) {
    case PicMemory::kLoaded: return "";
    case PicMemory::kNotOpened: return FirmwareStrings().Text(FirmwareText::kCannotOpenHex);
    case PicMemory::kOutsideDevice: return FirmwareStrings().Text(FirmwareText::kInvalidAddress);
    case PicMemory::kNoEndRecord: return FirmwareStrings().Text(FirmwareText::kNoEofRecord);
    case PicMemory::kBadRecord: return FirmwareStrings().Text(FirmwareText::kCorruptHex);
    default: return FirmwareStrings().Text(FirmwareText::kUnknownDevice);
    }
}

std::string RefusalText(const LoadedFirmware& loaded, const std::string& path) {
    const std::string lead = LoadFailureText(loaded.code);
    const auto at = [&](FirmwareText text) {
        return lead + "\n" + FirmwareStrings().Format(text, path.c_str(), loaded.line);
    };
    switch (loaded.code) {
    case PicMemory::kOutsideDevice: return at(FirmwareText::kInvalidAddressAt);
    case PicMemory::kNoEndRecord: return at(FirmwareText::kNoEofRecordAt);
    case PicMemory::kBadRecord: return at(FirmwareText::kInvalidDataAt);
    default: return lead;
    }
}

}  // namespace firmware
