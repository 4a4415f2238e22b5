// How the Tools screen reaches a test head's bootloader and what it accepts
// of the processor behind it: the link options by model, and the one
// refusal of a target (board type, revision, processor id, then the half
// memory of a 0x9D processor).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "DownloadRunner.h"

namespace firmware {

// "VEL<serial number>" (the head's FTDI converter) at 64000 baud for a
// QTX80E, else 76800; QTX80E and QTX80U heads keep their boot block.
DownloadOptions HeadDownloadOptions(std::string_view model, std::string_view serialNumber);

// "" when the target may be programmed, else the message the run stops with.
std::string RefuseTarget(const TargetIdentity& target, int32_t headType, int32_t headRevision,
                         const FirmwareImage& image, const std::function<std::string(int32_t)>& modelName);

}  // namespace firmware
