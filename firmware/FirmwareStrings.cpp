/*
 * Maps each FirmwareText key to its printf-style format in one constant table, reached through
 * FirmwareStrings by Text or Format. Format argument types must match each entry's specifiers: %s
 * takes a C string, %d an int, %02X and %02x an unsigned.
 */
#include "FirmwareStrings.h"

namespace firmware {

namespace {

// Each key appears once; kOtherRevision prints lower-case hex digits, while kInvalidCpuId prints
// upper-case ones.
constexpr platform::TextEntry<FirmwareText> kTexts[] = {
    {FirmwareText::kCannotOpen, "Cannot open '%s'"},
    {FirmwareText::kCannotEnterBootMode, "Cannot enter boot mode"},
    {FirmwareText::kCannotReadCpuId, "Cannot read CPU Id from QTX board processor"},
    {FirmwareText::kInvalidCpuId, "Invalid CPU Id for QTX board processor (0x%02X). Cannot upgrade"},
    {FirmwareText::kErasing, "Erasing..."},
    {FirmwareText::kWritingProgram, "Writing Program Memory"},
    {FirmwareText::kReset, "Reset"},
    {FirmwareText::kOk, "OK"},
    {FirmwareText::kTooBig, "The size of the firmware is too big for this version of the QTX80 board"},
    {FirmwareText::kEraseFailed, "Error during flash erasing (err = %d)"},
    {FirmwareText::kOtherBoardType, "A different type of QTX is connected (%s instead of %s)"},
    {FirmwareText::kOtherRevision, "The hardware revision of the board is not as specified (%02x instead of %02x)"},
    {FirmwareText::kNothingToWrite, "The firmware file holds no program data above the boot block"},
    {FirmwareText::kCannotOpenHex, "Cannot open hex file"},
    {FirmwareText::kInvalidAddress, "Invalid address in hex file"},
    {FirmwareText::kNoEofRecord, "No EOF record in hex file"},
    {FirmwareText::kCorruptHex, "The hex file is corrupt"},
    {FirmwareText::kUnknownDevice, "Unknown device/partnumber.\nPlease contact Marnox support."},
    {FirmwareText::kInvalidDataAt, "The file '%s' contains invalid data (line %d)"},
    {FirmwareText::kNoEofRecordAt, "The file '%s' does not contain an EOF record (line %d)"},
    {FirmwareText::kInvalidAddressAt,
     "The file '%s' contains addresses which are not valid for the device to be programmed (line %d)"},
};

// Built at compile time, so the table is ready before any dynamic initializer calls
// FirmwareStrings.
constexpr platform::TextTable<FirmwareText> kTable{kTexts};

}  // namespace

const platform::TextTable<FirmwareText>& FirmwareStrings() { return kTable; }

}  // namespace firmware
