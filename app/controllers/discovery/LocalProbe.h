// Probes of controller boards attached to this computer: a serial port or
// an FTDI converter is opened for itself alone, listened to, and accepted
// when the frame that ends the listening is an identification frame.
// Nothing is sent. Every path out of a probe closes what it opened.
#pragma once

#include <string>
#include <vector>

#include "controllers/discovery/ProbeFrame.h"

namespace localprobe {

inline constexpr int kLinkBaud = 76800;
inline constexpr int kComGapMs = 200;   // silence that ends a serial port's probe
inline constexpr int kFtdiGapMs = 300;  // the same for an FTDI converter

enum class PortState { kOpened, kAbsent, kBusy };

// Opens a serial device for a probe: non-blocking, exclusive (a second
// open by anyone fails while we hold it), raw 8N1 at the link's rate, DTR
// and RTS off. -1 with `state` kAbsent or kBusy when it cannot be had.
int OpenProbePort(const std::string& path, PortState* state);

// Listens on `fd` until the frame parser stops or the line stays silent
// for `gapMs`; true when an identification frame came in.
bool ProbePort(int fd, TProbeFrame& frame, int gapMs = kComGapMs);

struct FtdiDevice {
    std::string serialNumber;
    std::string description;
};

// The FTDI converters the settings name as serial devices, and those on the
// USB buses (none when the library finds none or cannot list them).
std::vector<FtdiDevice> ListFtdiDevices();

enum class FtdiProbe { kAnswered, kSilent, kBusy };
// Opens the converter by serial number (a named one as its serial device),
// listens at the link's rate and closes it. A converter that cannot be claimed is held elsewhere.
FtdiProbe ProbeFtdiDevice(const std::string& serialNumber, TProbeFrame& frame, int gapMs = kFtdiGapMs);

}  // namespace localprobe
