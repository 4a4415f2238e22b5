/*
 * Maps the firmware download's resource numbers to their texts and serves them as one StringTable.
 * The table is built from the array on the first call to FirmwareStrings and shared by every later
 * call. Some texts carry printf-style fields such as %s, %d and %02X.
 */
#include "FirmwareStrings.h"

namespace firmware {

namespace {

constexpr platform::StringResource kTexts[] = {
    {kTextCannotOpen, "Cannot open '%s'"},
    {kTextCannotEnterBootMode, "Cannot enter boot mode"},
    {kTextCannotReadCpuId, "Cannot read CPU Id from QTX board processor"},
    {kTextInvalidCpuId, "Invalid CPU Id for QTX board processor (0x%02X). Cannot upgrade"},
    {kTextErasing, "Erasing..."},
    {kTextWritingProgram, "Writing Program Memory"},
    {kTextReset, "Reset"},
    {kTextOk, "OK"},
    {kTextTooBig, "The size of the firmware is too big for this version of the QTX80 board"},
    {kTextEraseFailed, "Error during flash erasing (err = %d)"},
    {kTextOtherBoardType, "A different type of QTX is connected (%s instead of %s)"},
    {kTextOtherRevision, "The hardware revision of the board is not as specified (%02x instead of %02x)"},
    {kTextNothingToWrite, "The firmware file holds no program data above the boot block"},
    {kTextCannotOpenHex, "Cannot open hex file"},
    {kTextInvalidAddress, "Invalid address in hex file"},
    {kTextNoEofRecord, "No EOF record in hex file"},
    {kTextCorruptHex, "The hex file is corrupt"},
    {kTextUnknownDevice, "Unknown device/partnumber.\nPlease contact Marnox support."},
};

}  // namespace

const platform::StringTable& FirmwareStrings() {
    // A function-local static is initialised once, thread-safely, on first use, so each caller
    // gets the same table.
    static const platform::StringTable table(kTexts);
    return table;
}

}  // namespace firmware
