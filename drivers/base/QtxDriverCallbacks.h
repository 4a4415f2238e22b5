// TQtxDriverCallbacks: the record through which a board driver reports to
// the engine. The engine fills it and keeps it alive for the driver's life;
// the driver only reads it. Any function may be null: the driver then skips
// the call and takes 0, false or an empty text as the answer. Every function
// gets `context` as its last argument. The functions are called on the
// link's receive thread, the packet scheduler, the executer thread or a
// programmer's worker, and must return without blocking.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calvex/Calvex.h"

namespace calvex {

struct TQtxDriverCallbacks {
    void (*statusChanged)(int32_t status, void* context) = nullptr;
    void (*boardDetectChanged)(bool placed, void* context) = nullptr;
    void (*firmwareInfo)(int32_t boardType, int32_t hardwareVersion, int32_t firmwareVersion,
                         void* context) = nullptr;
    void (*supplyOverload)(int32_t supply, int32_t milliamperes, void* context) = nullptr;
    void (*usbVoltageLow)(int32_t fixtureCardType, void* context) = nullptr;
    void (*canError)(int32_t channel, int32_t errorBits, void* context) = nullptr;
    // `kind` is a VelLogKind: the host logs the line at that kind.
    void (*logLine)(std::u16string_view text, int32_t kind, int32_t value, void* context) = nullptr;
    // An empty text with 0 clears the display.
    void (*progress)(std::u16string_view text, int32_t value, void* context) = nullptr;
    void (*statusRecord)(bool linkAlive, int32_t status, bool placed, int32_t cover,
                         std::u16string_view boardName, int32_t serialNumber,
                         int32_t firmwareVersion, void* context) = nullptr;
    // -1 no cover, 0 open, 1 closed.
    void (*coverState)(int32_t state, void* context) = nullptr;
    // Hex file of a programmer port, empty when there is none.
    std::u16string (*hexFile)(int32_t port, void* context) = nullptr;
    // Left empty by the engine; drivers then take 0.
    int32_t (*engineValue)(void* context) = nullptr;
    // Serial data from the unit under test was received / the serial-field
    // packet was sent by the poll: the engine releases its serial waits.
    void (*serialReceived)(void* context) = nullptr;
    void (*serialSent)(void* context) = nullptr;
    bool (*testRunning)(void* context) = nullptr;
    // The board's link was lost, or the board was reset (a TInterruption),
    // so what the run set on it may be gone; `head` names the board.
    void (*interrupted)(int32_t what, std::u16string_view head, void* context) = nullptr;
    void* context = nullptr;
};

}  // namespace calvex
