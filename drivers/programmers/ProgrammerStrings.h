// Texts of the device programmers and the hex reader, keyed by the
// engine's resource numbers.
#pragma once

#include "platform/StringTable.h"

namespace calvex {

enum ProgrammerStringId : int {
    kMsgCannotOpenFile = 40130,
    kMsgInvalidTargetId = 40700,
    kMsgInvalidTargetName = 40701,
    kMsgFrequencyInKhz = 40750,
    kMsgCheckingDeviceId = 40751,
    kMsgProgramming = 40753,
    kMsgCannotTransmitToRam = 40754,
    kMsgTransmitChecksum = 40755,
    kMsgCannotPrepareSector = 40756,
    kMsgCannotWriteSector = 40757,
    kMsgHexParseError = 40800,
};

const platform::StringTable& ProgrammerStrings();

}  // namespace calvex
