// What the screens hear from the station; each overrides what it shows.
#pragma once

struct TActivePcb;

class IStationListener {
public:
    virtual ~IStationListener() = default;
    // The PCB the screens work on changed (empty name: none).
    virtual void ActivePcbChanged(const TActivePcb&) {}
    // The active PCB or head was freed.
    virtual void Deactivated() {}
    // What the engine reports may have changed.
    virtual void EngineStatusChanged() {}
    // The controllers were scanned again.
    virtual void ControllersChanged() {}
};
