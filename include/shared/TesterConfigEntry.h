// One controller of the configuration that the program hands to the engine
// (velOpenLight). Both deliverables read this layout at fixed offsets.
#pragma once

#include <cstddef>
#include <cstdint>

enum TesterConnectionKind : int32_t {
    ConnectionNone = 0,
    ConnectionStandalone = 1,
    ConnectionComPort = 2,
    ConnectionFtdiUsb = 3,
    ConnectionNetwork = 4,
};

struct TesterConfigEntry {
    char16_t name[100];        // controller name, 0-terminated
    char16_t address[100];     // IPv4 address, FTDI serial number or COM port name
    int32_t connectionKind;    // TesterConnectionKind
    int32_t boardType;         // board-type code; 0 ends the array
    char16_t usbServerName[100];
};

static_assert(sizeof(TesterConfigEntry) == 608);
static_assert(offsetof(TesterConfigEntry, address) == 200);
static_assert(offsetof(TesterConfigEntry, connectionKind) == 400);
static_assert(offsetof(TesterConfigEntry, boardType) == 404);
static_assert(offsetof(TesterConfigEntry, usbServerName) == 408);
