// While a firmware download writes a test head, the download alone holds
// the head and its port: the self-test, the scans of Refresh, activating a
// PCB and closing the program must wait. One rule for all of them.
#pragma once

class THardwareGuard {
public:
    // Marks a download running for as long as it lives.
    class DownloadHold {
    public:
        DownloadHold();
        ~DownloadHold();
        DownloadHold(const DownloadHold&) = delete;
        DownloadHold& operator=(const DownloadHold&) = delete;
    };

    static bool DownloadRunning();
    // For an action that would open a head or a port: false (after telling
    // the user) while a download runs.
    static bool MayUseHardware();
};
