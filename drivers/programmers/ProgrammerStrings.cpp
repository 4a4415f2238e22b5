/*
 * Pairs each ProgrammerText key with its English text in a table fixed at compile time, and hands
 * that one table out through ProgrammerStrings(). Some texts carry %s or %d fields.
 */
#include "programmers/ProgrammerStrings.h"

namespace calvex {

namespace {

// One entry per ProgrammerText key. A new key needs its entry added here as well.
constexpr platform::TextEntry<ProgrammerText> kEntries[] = {
    {ProgrammerText::kCannotOpenFile, "Cannot open the specified file"},
    {ProgrammerText::kInvalidTargetId, "Invalid target device. Expecting '%s'. Detected Id = %d"},
    {ProgrammerText::kInvalidTargetName, "Invalid target device. Expecting '%s'. Detected '%s'"},
    {ProgrammerText::kFrequencyInKhz, "The frequency must be specified in kHz"},
    {ProgrammerText::kCheckingDeviceId, "Checking Device Id"},
    {ProgrammerText::kProgramming, "Programming"},
    {ProgrammerText::kCannotTransmitToRam, "Cannot transmit sector data to RAM"},
    {ProgrammerText::kTransmitChecksum, "Checksum error during transmit of sector %d data to RAM"},
    {ProgrammerText::kCannotPrepareSector, "Unable to prepare for writing to sector %d"},
    {ProgrammerText::kCannotWriteSector, "Unable to write to sector %d"},
};

// Built over kEntries at compile time.
constexpr platform::TextTable<ProgrammerText> kTable{kEntries};

}  // namespace

// kTable has static storage duration, so every caller gets a reference to the same table, valid
// for the whole run.
const platform::TextTable<ProgrammerText>& ProgrammerStrings() { return kTable; }

}  // namespace calvex
