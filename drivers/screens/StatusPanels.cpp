/*
 * Reads a board's status once into a snapshot, then formats each panel from that snapshot alone,
 * so all panels of one update describe the same readings. A panel with nothing to show yields an
 * empty string, as does Empty.
 */
#include "screens/StatusPanels.h"

#include "base/QtxDriver.h"
#include "platform/Text.h"

namespace calvex {
namespace {

QString Formatted(const std::string& text) { return QString::fromStdString(text); }

// The expansion fields that mean "no expansion board".
bool NoExpansion(int32_t field) { return field == 0 || field == 127; }

}  // namespace

TStatusSnapshot SnapshotOf(TQtxDriver& d) {
    TStatusSnapshot s;
    s.firmware = d.GetFirmwareVersion(0);
    s.serialNumber = static_cast<uint32_t>(d.GetSerialNumber(0));
    s.moduleId = d.StatusValue();
    s.expansionBoardId = d.GetExpansionBoardId(0);
    s.boardDetect = d.GetBoardDetect(0);
    s.boardSupplyMv = d.BoardSupplyMv();
    s.temperature = d.StatusValue25();
    s.lastSequence = d.LastAcknowledged();
    s.lostReplies = d.SequenceGapCount();
    s.expansionField = d.GetExpansionField(0);
    s.cover = d.GetCoverState(0);
    return s;
}

QString StatusPanelText(TStatusPanel panel, const TStatusSnapshot& s) {
    using platform::Format;
    switch (panel) {
    case TStatusPanel::Firmware:
        // The byte above the low byte gives the number before the point and the low byte the one
        // after: a firmware of 0x0203 shows as "Firmware V2.3".
        return Formatted(Format("Firmware V%d.%d", (s.firmware >> 8) & 0xFF, s.firmware & 0xFF));
    case TStatusPanel::FirmwareLine:
        return Formatted(Format("Firmware V%d.%d\n", (s.firmware >> 8) & 0xFF, s.firmware & 0xFF));
    case TStatusPanel::SerialNumber: return Formatted(Format("%u", s.serialNumber));
    case TStatusPanel::ModuleId: return Formatted(Format("Module Id: %d", s.moduleId));
    case TStatusPanel::ExpansionBoard:
        // This panel tests the board id, while ExtensionId and Cover test the expansion field.
        if (s.expansionBoardId == 0 || s.expansionBoardId == 255) return {};
        return Formatted(Format("Exp brd: %d", s.expansionBoardId));
    case TStatusPanel::BoardDetect: return Formatted(Format("Board Detect: %d", s.boardDetect ? 1 : 0));
    // Millivolts become volts rounded to one decimal: 12345 shows as "Vboard: 12.3 V".
    case TStatusPanel::BoardSupply: return Formatted(Format("Vboard: %0.1f V", s.boardSupplyMv * 0.001));
    case TStatusPanel::Temperature:
        if (s.temperature == 0) return {};
        return Formatted(
            Format("Tboard: %d \xC2\xB0"
                   "C",
                   s.temperature));
    // The sequence is padded to three digits: sequence 7 with 2 lost replies shows as "007 (2)".
    case TStatusPanel::Replies: return Formatted(Format("%03d (%d)", s.lastSequence, s.lostReplies));
    case TStatusPanel::ExtensionId:
        if (NoExpansion(s.expansionField)) return {};
        return Formatted(Format("Ext Id: %d", s.expansionField));
    case TStatusPanel::Cover:
        if (s.expansionField != 1) return {};
        // Any non-zero cover state reads as closed.
        return Formatted(Format("Cover %s", s.cover != 0 ? "closed" : "open"));
    case TStatusPanel::Empty: break;
    }
    return {};
}

}  // namespace calvex
