// Texts of the firmware download, keyed by the program's resource numbers;
// the text functions take only FirmwareText.
#pragma once

#include "platform/StringTable.h"

namespace firmware {

enum class FirmwareText : int {
    kCannotOpen = 50021,
    kCannotEnterBootMode = 50022,
    kCannotReadCpuId = 50023,
    kInvalidCpuId = 50024,
    kErasing = 50025,
    kWritingProgram = 50026,
    kReset = 50028,
    kOk = 50029,
    kTooBig = 50030,
    kEraseFailed = 50031,
    kOtherBoardType = 50032,
    kOtherRevision = 50033,
    kNothingToWrite = 50034,
    kCannotOpenHex = 51100,
    kInvalidAddress = 51101,
    kNoEofRecord = 51102,
    kCorruptHex = 51103,
    kUnknownDevice = 51104,
    kInvalidDataAt = 51105,
    kNoEofRecordAt = 51106,
    kInvalidAddressAt = 51107,
};

const platform::TextTable<FirmwareText>& FirmwareStrings();

// Not resources: the screen shows them as they are.
inline constexpr const char* kEepromNotImplemented = "Eeprom programming not implemented....";
inline constexpr const char* kAborted = "aborted";

}  // namespace firmware
