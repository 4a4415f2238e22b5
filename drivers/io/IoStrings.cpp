/*
 * Holds the English text of each IoText id in one table built at compile time and hands that table
 * out through IoStrings(). The I/O objects and value texts take names from it and format captions
 * with its printf-style fields.
 */
#include "io/IoStrings.h"

#include <array>

namespace calvex {
namespace {

// Sorted by id: the table looks texts up by binary search.
constexpr std::array kStrings = std::to_array<platform::TextEntry<IoText>>({
    {IoText::kPowerSupplies, "Power Supplies"},
    {IoText::kDigitalInputs, "Digital Inputs"},
    {IoText::kDigitalOutputs, "Digital Outputs"},
    {IoText::kAnalogInputs, "Analog Inputs"},
    {IoText::kAnalogOutputs, "Analog Outputs"},
    {IoText::kVoltage, "Voltage"},
    {IoText::kCurrent, "Current"},
    {IoText::kCurrentLimit, "Current limit"},
    {IoText::kOn, "On"},
    {IoText::kOff, "Off"},
    {IoText::kStatusInfo, "Status info"},
    {IoText::kSerialNumber, "Serial number"},
    {IoText::kFirmwareVersion, "Firmware version"},
    {IoText::kBoardDetection, "Board detection"},
    {IoText::kBoardSupply, "Board supply"},
    {IoText::kCommunicationStatus, "Communication status"},
    {IoText::kTemperature, "Temperature"},
    {IoText::kBaudRate, "Baud rate"},
    {IoText::kTerminalMode, "Terminal mode"},
    {IoText::kParity, "Parity"},
    {IoText::kStxMode, "STX Mode"},
    {IoText::kTxMode, "Tx Mode"},
    {IoText::kRxMode, "Rx Mode"},
    {IoText::kRxThreshold, "Rx Threshold"},
    {IoText::kRxTimeout, "Rx Timeout"},
    {IoText::kManual, "Manual"},
    {IoText::kAuto, "Auto"},
    {IoText::kExtendedId, "Extended Id"},
    {IoText::kOdd, "Odd"},
    {IoText::kEven, "Even"},
    {IoText::kNone, "None"},
    {IoText::kService, "Service"},
    {IoText::kTerminal, "Terminal"},
    {IoText::kCalibrate, "Calibrate"},
    {IoText::kServiceSettings, "Service settings %d"},
    {IoText::kCalibrationOfSupply, "Calibration of supply %d"},
    {IoText::kTerminalCaption, "%s %s Terminal"},
    {IoText::kClockIdle, "Clock idle"},
    {IoText::kTxEdge, "Tx edge"},
    {IoText::kInputVoltageTooLow, "Input voltage too low"},
    {IoText::kOverLoad, "OverLoad"},
});

// Built over kStrings, which lives for the whole program at namespace scope. A new IoText must go
// into kStrings at its place by number, so the two high ids (65257, 65362) stay last.
constexpr platform::TextTable<IoText> kTable{kStrings};

}  // namespace

// Returns a reference to the single table; nothing is built or copied per call.
const platform::TextTable<IoText>& IoStrings() { return kTable; }

}  // namespace calvex
