// Who decides whether the discovery may open local ports now: while a
// firmware download writes a head, the download alone holds its port.
#pragma once

class IPortGate {
public:
    virtual ~IPortGate() = default;
    // Whether the scans may open local ports.
    virtual bool LocalPortsFree() const = 0;
    // Whether the user's Refresh may go on; false after telling the user why not.
    virtual bool MayRefresh() = 0;
};
