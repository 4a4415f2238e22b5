// Texts of the firmware download, keyed by the program's resource numbers.
#pragma once

#include "platform/StringTable.h"

namespace firmware {

enum FirmwareText : int {
    kTextCannotOpen = 50021,
    kTextCannotEnterBootMode = 50022,
    kTextCannotReadCpuId = 50023,
    kTextInvalidCpuId = 50024,
    kTextErasing = 50025,
    kTextWritingProgram = 50026,
    kTextReset = 50028,
    kTextOk = 50029,
    kTextTooBig = 50030,
    kTextEraseFailed = 50031,
    kTextOtherBoardType = 50032,
    kTextOtherRevision = 50033,
    kTextNothingToWrite = 50034,
    kTextCannotOpenHex = 51100,
    kTextInvalidAddress = 51101,
    kTextNoEofRecord = 51102,
    kTextCorruptHex = 51103,
    kTextUnknownDevice = 51104,
};

const platform::StringTable& FirmwareStrings();

// Not resources: the screen shows them as they are.
inline constexpr const char* kEepromNotImplemented = "Eeprom programming not implemented....";
inline constexpr const char* kAborted = "aborted";

}  // namespace firmware
