// What the station asks of the one who picks the boards of an activation
// (the PCB manager over the controller discovery).
#pragma once

class IStationBoards {
public:
    virtual ~IStationBoards() = default;
    virtual bool HasControllerOfType(int type) const = 0;
    // Activates the one board type (no PCB): the engine is opened through
    // the station. False when nothing could be activated.
    virtual bool ActivateType(int type) = 0;
    // Frees the active PCB or head (the station's engine closes).
    virtual void Deactivate() = 0;
    // Scans the controllers again.
    virtual void Rescan() = 0;
};
