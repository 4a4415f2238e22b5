// The command set of the Jigbox cards: the lettered, numbered packets of the
// family with the cards' own layouts. A card channel counts from 1 within
// the card, a card index from 0. The builders leave the sequence and
// checksum bytes 0 for the driver to fill; multi-byte fields are
// little-endian. Reply lengths count the checksum byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/CommandPacket.h"
#include "qtx80/Qtx80Protocol.h"

namespace calvex::card {

// What the cards share with the QTX80's command set: its letters (but the
// extension bus), and the packets whose layout is the same (SerialFlags:
// bit 0 parity on, bit 1 parity bit 1, bit 2 rx mode, bit 3 STX mode;
// SupplyPoll: the cards have one supply, 1).
using qtx80::BoardReset;
using qtx80::GroupOutput;
using qtx80::I2c;
using qtx80::I2cOperation;
using qtx80::InputPoll;
using qtx80::kAck;
using qtx80::kAnalogOutput;
using qtx80::kBoardReset;
using qtx80::kGroupOutput;
using qtx80::kGroupVoltage;
using qtx80::kI2cRead;
using qtx80::kI2cStart;
using qtx80::kI2cStop;
using qtx80::kI2cWrite;
using qtx80::kInputPoll;
using qtx80::kMulti;
using qtx80::kSerialConfig;
using qtx80::kStatusPoll;
using qtx80::kSupplyConfig;
using qtx80::kSupplyPoll;
using qtx80::kSupplySwitch;
using qtx80::kUartData;
using qtx80::Packet;
using qtx80::SerialFlags;
using qtx80::StatusPoll;
using qtx80::SupplyPoll;
using qtx80::SupplySwitch;
using qtx80::UartData;

inline constexpr uint8_t kRunState = 'k';

// 'm' sub-commands: commands to the card, and the card's replies.
enum Multi : uint8_t {
    kCardInfo = 0,   // reply
    kI2cResult = 1,  // reply
    kI2c = 5,        // command; as a reply: RS485 data
    kCanFrame = 6,   // reply
    kCanError = 7,   // reply
    kRs485Config = 11,
    kRs485Data = 12,
    kCanConfig = 13,
    kCanSend = 14,
};
inline constexpr uint8_t kRs485Received = kI2c;

inline constexpr int kMaxSerialData = 64;
inline constexpr int kCanDataBytes = 8;

// The cards' own layouts.
Packet SupplyConfig(uint8_t channel, uint16_t mv, uint16_t currentLimitMa);
Packet GroupVoltage(uint8_t channel, uint16_t mv);
Packet SerialConfig(uint8_t index, uint8_t flags, uint32_t baud, uint8_t rxThreshold, uint8_t rxTimeout);
Packet AnalogOutput(uint8_t channel, uint16_t mv);
Packet RunState(uint8_t state);
Packet Rs485Config(uint8_t index, int32_t parity, uint8_t rxThreshold, uint32_t baud, uint8_t rxTimeout);
Packet Rs485Data(uint8_t channel, const uint8_t* data, size_t count);
Packet CanConfig(uint8_t index, uint32_t bitRate, bool extended);
Packet CanSend(uint8_t channel, uint32_t identifier, const uint8_t* data, size_t length);

// ---- Replies ----

// The shortest reply that carries what its letter (and sub-command) stands
// for, on a card with `analogInputs` analog inputs; 0 for a packet the card
// drivers do not act on.
size_t MinReplyLength(const uint8_t* packet, size_t length, int analogInputs);

struct SupplyReport {
    int32_t supply = 0;
    uint8_t flags = 0;
    int32_t currentMa = 0;
};
SupplyReport DecodeSupplyReport(const uint8_t* packet);
inline constexpr uint8_t kSupplyOn = 1;
inline constexpr uint8_t kSupplyOverload = 2;
inline constexpr uint8_t kSupplyInputLow = 8;

struct CardInfo {
    uint8_t hardwareVersion = 0;
    int32_t serialNumber = 0;
    int32_t firmwareVersion = 0;
    bool boardDetect = false;
    uint8_t statusByte19 = 0;
};
CardInfo DecodeCardInfo(const uint8_t* packet);

// 'm' 6: identifier at 4-7, length at 8, data from 9.
inline constexpr size_t kCanFrameData = 9;

}  // namespace calvex::card
