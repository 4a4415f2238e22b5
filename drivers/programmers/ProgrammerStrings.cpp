#include "programmers/ProgrammerStrings.h"

namespace calvex {

namespace {

constexpr platform::StringResource kEntries[] = {
    {kMsgCannotOpenFile, "Cannot open the specified file"},
    {kMsgInvalidTargetId, "Invalid target device. Expecting '%s'. Detected Id = %d"},
    {kMsgInvalidTargetName, "Invalid target device. Expecting '%s'. Detected '%s'"},
    {kMsgFrequencyInKhz, "The frequency must be specified in kHz"},
    {kMsgCheckingDeviceId, "Checking Device Id"},
    {kMsgProgramming, "Programming"},
    {kMsgCannotTransmitToRam, "Cannot transmit sector data to RAM"},
    {kMsgTransmitChecksum, "Checksum error during transmit of sector %d data to RAM"},
    {kMsgCannotPrepareSector, "Unable to prepare for writing to sector %d"},
    {kMsgCannotWriteSector, "Unable to write to sector %d"},
    {kMsgHexParseError, "Warning, parse error in line %d"},
};

constexpr platform::StringTable kTable{kEntries};

}  // namespace

const platform::StringTable& ProgrammerStrings() { return kTable; }

}  // namespace calvex
