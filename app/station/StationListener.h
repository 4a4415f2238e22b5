// What the screens hear from the station; each overrides what it shows.
#pragma once

class QString;
struct TActivePcb;

class IStationListener {
public:
    virtual ~IStationListener() = default;
    // The PCB the screens work on changed (empty name: none).
    virtual void ActivePcbChanged(const TActivePcb&) {}
    // The active PCB or head was freed.
    virtual void Deactivated() {}
    // The PCB named `name` is about to be deleted: a screen showing it lets
    // go of what it holds for it, asking about what would be lost; false
    // keeps the PCB.
    virtual bool LetGoOfPcb(const QString& /*name*/) { return true; }
    // A PCB's script folder was moved on the disk (full paths): what was
    // open from it follows.
    virtual void PcbFolderMoved(const QString& /*oldFolder*/, const QString& /*newFolder*/) {}
    // What the engine reports may have changed.
    virtual void EngineStatusChanged() {}
    // The controllers were scanned again.
    virtual void ControllersChanged() {}
};
