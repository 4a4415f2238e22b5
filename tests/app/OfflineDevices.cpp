// The discovery frames of these tests reach no port or converter of this
// machine: their scans find nothing unless a test puts its own devices in
// place (with a ScopedSeam on MachineDevices()).
#include "controllers/discovery/LocalScan.h"

namespace {

const bool kOffline = [] {
    LocalDevices& devices = MachineDevices();
    devices.listFtdi = [] { return std::vector<localprobe::FtdiDevice>{}; };
    devices.probeFtdi = [](const std::string&, TProbeFrame&) { return localprobe::FtdiProbe::kSilent; };
    devices.comPath = [](int) { return std::string("/nonexistent/ordwin-test-port"); };
    return true;
}();

}  // namespace
