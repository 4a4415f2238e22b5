// The status bar panels of the board windows: which panels a window has is
// a list of kinds; what each shows is a pure function of the board's state.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace calvex {

class TQtxDriver;

enum class TStatusPanel {
    Firmware,        // "Firmware V%d.%d"
    FirmwareLine,    // "Firmware V%d.%d\n" (the QTX80 family's)
    SerialNumber,    // "%u"
    ModuleId,        // "Module Id: %d"
    ExpansionBoard,  // "Exp brd: %d", empty for 0 and 255
    BoardDetect,     // "Board Detect: %d"
    BoardSupply,     // "Vboard: %0.1f V"
    Temperature,     // "Tboard: %d °C", empty for 0
    Replies,         // "%03d (%d)": last sequence, lost replies
    ExtensionId,     // "Ext Id: %d", empty for 0 and 127
    Cover,           // "Cover closed/open" with an expansion field of 1
    Empty,
};

struct TStatusSnapshot {
    int32_t firmware = 0;
    uint32_t serialNumber = 0;
    int32_t moduleId = 0;
    int32_t expansionBoardId = 0;
    bool boardDetect = false;
    int32_t boardSupplyMv = 0;
    int32_t temperature = 0;
    int32_t lastSequence = 0;
    int32_t lostReplies = 0;
    int32_t expansionField = 0;
    int32_t cover = 0;
};

TStatusSnapshot SnapshotOf(TQtxDriver& driver);
QString StatusPanelText(TStatusPanel panel, const TStatusSnapshot& s);

}  // namespace calvex
