// The scans that list controller boards attached to this computer in the
// discovery table: the full scan (the job of a progress dialog, on its
// worker thread) probes FTDI converters and the serial ports COM1 to
// COM100; the direct scan (GUI thread) lists them without probing ports.
// Ports and converters of the engine's configuration are never opened: a
// second open would steal the engine's bytes. The table's lock is never
// held across a probe.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "controllers/discovery/BoardTable.h"
#include "controllers/discovery/LocalProbe.h"
#include "controllers/discovery/ProbeFrame.h"

// What the scans reach outside the program; tests replace them.
struct LocalDevices {
    std::function<std::vector<localprobe::FtdiDevice>()> listFtdi = localprobe::ListFtdiDevices;
    std::function<localprobe::FtdiProbe(const std::string& serialNumber, TProbeFrame& frame)> probeFtdi =
        [](const std::string& serialNumber, TProbeFrame& frame) {
            return localprobe::ProbeFtdiDevice(serialNumber, frame);
        };
    // Device path of "COMn" through the port settings.
    std::function<std::string(int n)> comPath;
};

// The devices the program's scans reach; test programs put stand-ins in
// place before a frame is made, so that no test opens this machine's ports
// or converters.
LocalDevices& MachineDevices();

class TLocalScan {
public:
    static constexpr int kComPorts = 100;

    using InConfiguration = std::function<bool(const std::u16string& address)>;

    TLocalScan(TBoardTable& table, InConfiguration inConfiguration, LocalDevices devices = {});

    void ScanLocalBoards();
    void ScanLocalBoardsDirect();

private:
    void PurgeLocalBoards();
    void ProbeFtdiDevices();
    void ProbeComPorts();
    void ListFtdiDevicesDirect();
    void ListComPortsDirect();
    // Enters or updates the record of a probed device; without an answer
    // the frame is not read.
    void StoreLocalBoard(const std::u16string& address, int32_t kind, const std::string& description, bool answered);
    void SetOccupancy(DiscoveredBoard& board, bool occupied) const;

    TBoardTable& table_;
    InConfiguration inConfiguration_;
    LocalDevices devices_;
    TProbeFrame frame_;
};
