#include "FirmwareStrings.h"

namespace firmware {

namespace {

constexpr platform::StringResource kTexts[] = {
    {kTextCannotOpen, "Cannot open '%s'"},
    {kTextCannotEnterBootMode, "Cannot enter boot mode"},
    {kTextCannotReadCpuId, "Cannot read CPU Id from QTX board processor"},
    {kTextErasing, "Erasing..."},
    {kTextWritingProgram, "Writing Program Memory"},
    {kTextReset, "Reset"},
    {kTextOk, "OK"},
    {kTextEraseFailed, "Error during flash erasing (err = %d)"},
    {kTextCannotOpenHex, "Cannot open hex file"},
    {kTextInvalidAddress, "Invalid address in hex file"},
    {kTextNoEofRecord, "No EOF record in hex file"},
    {kTextCorruptHex, "The hex file is corrupt"},
    {kTextUnknownDevice, "Unknown device/partnumber.\nPlease contact Marnox support."},
};

}  // namespace

const platform::StringTable& FirmwareStrings() {
    static const platform::StringTable table(kTexts);
    return table;
}

}  // namespace firmware
