/*
 * Keeps the board table's records of boards attached to this machine in step with what the machine
 * offers. The full scan first drops converter records that left the configuration, then listens on
 * each unconfigured converter and on COM1 to COM100. It enters a record for each port that answers
 * and for each converter that is not held elsewhere. The direct scan enters records for converters
 * and openable ports without listening on any port. Records made here get the age kNeverExpires
 * and are marked occupied while their address belongs to the configuration. All probes reuse the
 * one frame member, which the record step reads right after each probe.
 */
#include "controllers/discovery/LocalScan.h"

#include <unistd.h>

#include <QString>

#include "base/AppStrings.h"
#include "base/Utilities.h"
#include "platform/SerialLine.h"
#include "platform/Text.h"
#include "shared/TesterConfigEntry.h"

namespace {

// Shown as the location of a converter that stayed silent.
constexpr char16_t kNotResponding[] = u"Not responding";

// rfind at position 0 tests a prefix, so a converter counts only when its description starts with
// "QTX" and its serial number with "VEL".
bool IsFtdiBoard(const localprobe::FtdiDevice& device) {
    return device.description.rfind("QTX", 0) == 0 && device.serialNumber.rfind("VEL", 0) == 0;
}

// Example: 7 gives u"COM7"; these names are the addresses of the serial-port records.
std::u16string ComName(int n) { return u"COM" + platform::ToUtf16(std::to_string(n)); }

// The location a board sends is shown as it came, printable characters only.
std::u16string PrintableLatin1(const std::string& text) {
    std::u16string printable;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Drops C0 controls, DEL and the C1 range 0x80 to 0x9F, and keeps each other byte as the
        // code unit of the same value, e.g. "Hall\x01 2" becomes "Hall 2".
        if (byte >= 0x20 && byte != 0x7F && !(byte >= 0x80 && byte < 0xA0)) printable.push_back(byte);
    }
    return printable;
}

// A fresh record whose name is its address until an answer gives it another.
DiscoveredBoard LocalRecord(const std::u16string& address, int32_t kind) {
    DiscoveredBoard board;
    board.name = address;
    board.address = address;
    board.connectionKind = kind;
    board.age = TBoardTable::kNeverExpires;
    return board;
}

}  // namespace

// A function-local static, so every caller reaches the same object, created on the first call.
LocalDevices& MachineDevices() {
    static LocalDevices devices;
    return devices;
}

TLocalScan::TLocalScan(TBoardTable& table, InConfiguration inConfiguration, LocalDevices devices)
    : table_(table), inConfiguration_(std::move(inConfiguration)), devices_(std::move(devices)) {
    // A caller that leaves comPath empty gets the platform's path for "COMn"; the FTDI members
    // already have defaults.
    if (!devices_.comPath)
        devices_.comPath = [](int n) { return platform::SerialDevicePath("COM" + std::to_string(n)); };
}

void TLocalScan::SetOccupancy(DiscoveredBoard& board, bool occupied) const {
    board.occupied = occupied;
    // A free board has an empty owner text.
    board.occupiedBy = occupied ? platform::ToUtf16(AppStrings().Text(AppText::kLocalOwner)) : std::u16string();
}

void TLocalScan::StoreLocalBoard(const std::u16string& address, int32_t kind, const std::string& description,
                                 bool answered) {
    // An existing record keeps the fields this step does not set; otherwise a fresh one is
    // started.
    DiscoveredBoard board = table_.Find(address).value_or(LocalRecord(address, kind));
    board.address = address;
    board.connectionKind = kind;
    if (answered) {
        // With an answer the name is the board's serial number and the location and type come from
        // the frame, so frame_ must still hold this probe's frame.
        board.name = platform::ToUtf16(std::to_string(frame_.SerialNumber()));
        board.location = PrintableLatin1(frame_.Location());
        board.typeCode = frame_.TypeCode();
    } else {
        // Without an answer a converter's name is its serial number without the "VEL" prefix, e.g.
        // "VEL0123" gives "0123", and its type comes from the converter's description.
        board.name = address.rfind(u"VEL", 0) == 0 ? address.substr(3) : address;
        board.location = kNotResponding;
        board.typeCode = BoardTypeId(QString::fromStdString(description));
    }
    // A local board has no server, whatever an older record held.
    board.serverName.clear();
    board.age = TBoardTable::kNeverExpires;
    SetOccupancy(board, inConfiguration_(address));
    table_.Put(board);
}

void TLocalScan::ScanLocalBoards() {
    // Purging first drops a converter that left the configuration even when it is no longer
    // attached; the probes then re-enter those that answer or stay silent.
    PurgeLocalBoards();
    ProbeFtdiDevices();
    ProbeComPorts();
}

void TLocalScan::PurgeLocalBoards() {
    // Each record is taken by value so it can be changed and put back.
    for (DiscoveredBoard board : table_.Boards()) {
        // Converter records made here have "VEL" addresses; COM records are handled port by port
        // in ProbeComPorts.
        if (board.address.rfind(u"VEL", 0) != 0) continue;
        if (!inConfiguration_(board.address)) {
            table_.Remove(board.address);
            continue;
        }
        // A configured converter is not probed, so its record stays, marked occupied.
        SetOccupancy(board, true);
        table_.Put(board);
    }
}

void TLocalScan::ProbeFtdiDevices() {
    for (const localprobe::FtdiDevice& device : devices_.listFtdi()) {
        const std::u16string address = platform::ToUtf16(device.serialNumber);
        // Configured converters are never opened, so the engine keeps its link.
        if (!IsFtdiBoard(device) || inConfiguration_(address)) continue;
        const localprobe::FtdiProbe probe = devices_.probeFtdi(device.serialNumber, frame_);
        // A converter someone else holds is skipped, as one opened elsewhere.
        if (probe == localprobe::FtdiProbe::kBusy) continue;
        StoreLocalBoard(address, ConnectionFtdiUsb, device.description, probe == localprobe::FtdiProbe::kAnswered);
    }
}

void TLocalScan::ProbeComPorts() {
    for (int n = 1; n <= kComPorts; ++n) {
        const std::u16string name = ComName(n);
        // A configured port is never opened: an existing record is marked occupied, and none is
        // made.
        if (inConfiguration_(name)) {
            if (auto board = table_.Find(name)) {
                SetOccupancy(*board, true);
                table_.Put(*board);
            }
            continue;
        }
        localprobe::PortState state;
        const int fd = localprobe::OpenProbePort(devices_.comPath(n), &state);
        // An absent or busy port counts as not answering; the descriptor is closed whatever the
        // probe found.
        const bool answered = fd >= 0 && localprobe::ProbePort(fd, frame_);
        if (fd >= 0) close(fd);
        // Only an answering port keeps a record; a silent, absent or busy port loses any it had.
        if (answered)
            StoreLocalBoard(name, ConnectionComPort, {}, true);
        else
            table_.Remove(name);
    }
}

void TLocalScan::ScanLocalBoardsDirect() {
    ListFtdiDevicesDirect();
    ListComPortsDirect();
}

void TLocalScan::ListFtdiDevicesDirect() {
    for (const localprobe::FtdiDevice& device : devices_.listFtdi()) {
        if (!IsFtdiBoard(device)) continue;
        const std::u16string address = platform::ToUtf16(device.serialNumber);
        const bool configured = inConfiguration_(address);
        // A converter already in the table is not probed again; only its occupancy follows the
        // configuration.
        if (auto board = table_.Find(address)) {
            SetOccupancy(*board, configured);
            table_.Put(*board);
            continue;
        }
        // kBusy also stands for "not probed": a configured converter is shown occupied without
        // being opened.
        localprobe::FtdiProbe probe = localprobe::FtdiProbe::kBusy;
        if (!configured) probe = devices_.probeFtdi(device.serialNumber, frame_);
        DiscoveredBoard board = LocalRecord(address, ConnectionFtdiUsb);
        if (probe == localprobe::FtdiProbe::kAnswered) {
            board.name = platform::ToUtf16(std::to_string(frame_.SerialNumber()));
            board.typeCode = frame_.TypeCode();
        }
        // Occupied when configured or held elsewhere; a silent converter is entered as free, named
        // by its full serial number.
        SetOccupancy(board, configured || probe == localprobe::FtdiProbe::kBusy);
        table_.Put(board);
    }
}

void TLocalScan::ListComPortsDirect() {
    for (int n = 1; n <= kComPorts; ++n) {
        const std::u16string name = ComName(n);
        const bool configured = inConfiguration_(name);
        // A configured port counts as present without being opened.
        bool present = configured;
        if (!configured) {
            localprobe::PortState state;
            const int fd = localprobe::OpenProbePort(devices_.comPath(n), &state);
            // Opened and closed at once, with no listening; an absent or busy port counts as gone.
            present = fd >= 0;
            if (present) close(fd);
        }
        if (!present) {
            table_.Remove(name);
            continue;
        }
        // An existing record is left as it is, its occupancy included.
        if (table_.Find(name)) continue;
        DiscoveredBoard board = LocalRecord(name, ConnectionComPort);
        SetOccupancy(board, configured);
        table_.Put(board);
    }
}
