// Loads a firmware file for a head's processor through PicMemory: plain
// when its extension is "hex", else deciphered with the key text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FirmwareImage.h"

namespace firmware {

struct LoadedFirmware {
    int32_t code = 0;     // 0, or the load failure (1..5) of PicMemory
    int32_t line = 0;     // the file's line a refused file was refused at
    FirmwareImage image;  // valid when code is 0
    std::string comment;  // the file's comment lines, joined by "\r\n"
};

// `keyFiller`: the cipher's key filler; none takes the machine's setting.
LoadedFirmware LoadFirmware(std::string_view deviceName, const std::string& path, std::u16string_view key,
                            const std::optional<std::string>& keyFiller = std::nullopt);

// The text the Tools screen shows for a load failure ("" for 0).
std::string LoadFailureText(int32_t code);
// As LoadFailureText, and for a file the reader refused a second line
// naming the file `path`, the line and what is wrong with it.
std::string RefusalText(const LoadedFirmware& loaded, const std::string& path);

}  // namespace firmware
