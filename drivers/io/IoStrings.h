// The names the I/O tree shows (categories, rows, editor captions, window
// captions), keyed by the engine's resource numbers.
#pragma once

#include "platform/StringTable.h"

namespace calvex {

enum class IoText : int {
    kPowerSupplies = 20000,
    kDigitalInputs = 20001,
    kDigitalOutputs = 20002,
    kAnalogInputs = 20003,
    kAnalogOutputs = 20004,
    kVoltage = 20006,
    kCurrent = 20007,
    kCurrentLimit = 20009,
    kOn = 20017,
    kOff = 20018,
    kStatusInfo = 20020,
    kSerialNumber = 20021,
    kFirmwareVersion = 20022,
    kBoardDetection = 20023,
    kBoardSupply = 20024,
    kCommunicationStatus = 20025,
    kTemperature = 20026,
    kBaudRate = 20027,
    kTerminalMode = 20028,
    kParity = 20029,
    kStxMode = 20030,
    kTxMode = 20031,
    kRxMode = 20032,
    kRxThreshold = 20033,
    kRxTimeout = 20034,
    kManual = 20035,
    kAuto = 20036,
    kExtendedId = 20037,
    kOdd = 20038,
    kEven = 20039,
    kNone = 20040,
    kService = 20041,
    kTerminal = 20042,
    kCalibrate = 20043,
    kServiceSettings = 20044,      // "%d": the card's serial number
    kCalibrationOfSupply = 20045,  // "%d": the supply's number
    kTerminalCaption = 20046,      // "%s %s": interface and channel name
    kClockIdle = 20047,
    kTxEdge = 20048,
    kInputVoltageTooLow = 65257,
    kOverLoad = 65362,
};

const platform::TextTable<IoText>& IoStrings();

}  // namespace calvex
