// Texts of the device programmers and the hex reader, keyed by the
// engine's resource numbers; the text functions take only ProgrammerText.
#pragma once

#include "platform/StringTable.h"

namespace calvex {

enum class ProgrammerText : int {
    kCannotOpenFile = 40130,
    kInvalidTargetId = 40700,
    kInvalidTargetName = 40701,
    kFrequencyInKhz = 40750,
    kCheckingDeviceId = 40751,
    kProgramming = 40753,
    kCannotTransmitToRam = 40754,
    kTransmitChecksum = 40755,
    kCannotPrepareSector = 40756,
    kCannotWriteSector = 40757,
};

const platform::TextTable<ProgrammerText>& ProgrammerStrings();

}  // namespace calvex
