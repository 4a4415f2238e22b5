// What sets the members of the QTX80 family apart, as data: each model is
// one row (its name and code, counts, link, the layouts of the packets that
// were re-laid, the extra poll and replies). The family's code reads the
// row; only what a model adds beyond the row lives in the model's class.
#pragma once

#include <cstdint>

#include "qtx80/Qtx80Protocol.h"

namespace calvex::qtx80 {

// The packets whose layout differs between members, and the supply
// report, whose fields moved.
struct TCommandLayout {
    Packet (*supplyConfig)(uint8_t supply, uint16_t mv, uint16_t currentLimitMa);
    Packet (*groupVoltage)(uint8_t group, uint16_t mv);
    Packet (*serialConfig)(uint32_t baud, uint8_t flags, uint8_t rxThreshold, uint8_t rxTimeout);
    Packet (*analogOutput)(uint8_t channel, uint16_t mv);
    SupplyReport (*decodeSupplyReport)(const uint8_t* packet);
};

// The original QTX80 layouts.
extern const TCommandLayout kQtx80Layout;

enum class TLinkKind {
    SerialOrUsb,   // the entry's connection kind: a COM port or the FTDI device, 76800 baud
    Tcp,           // the entry's address, port 64000
};

// Where the board-information reply ('m' 0) keeps its fields.
enum class TBoardInfoLayout {
    Qtx80,    // serial number at 3-6, hardware version at 9, unsigned firmware version
    Shared,   // the driver base's layout: hardware version at 3, serial number at 4-7
};

struct TModelTable {
    const char16_t* name;
    int32_t boardType;
    int digitalInputs;
    int programmerPorts;
    int usbPorts;               // switched by 'm' 8
    int i2cChannels;            // channels 0 .. i2cChannels - 1
    bool pwmSharesFrequency;    // one frequency for both PWM channels
    bool canStatusPoll;         // 'm' 7 after 'h' in the even phase
    bool expansionBoardId;      // 'm' 3 replies carry it
    bool descriptionText;       // 'm' 4 replies carry the window's description
    TLinkKind link;
    TBoardInfoLayout boardInfo;
    const TCommandLayout* layout;
};

inline constexpr int kSerialBaud = 76800;
inline constexpr int kTcpPort = 64000;

}  // namespace calvex::qtx80
