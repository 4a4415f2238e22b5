// What the station holds of the engine bound while a PCB or a head is
// active: the engine's handle, the controller's and the test heads'
// reports and the head values of the firmware update. The engine library's
// binding implements it; tests give their own.
#pragma once

#include <QString>
#include <functional>

#include "calvex/Calvex.h"

// The reports of an engine, delivered on the GUI thread.
struct EngineEvents {
    std::function<void(int index, int status)> onScriptStatus;
    std::function<void(int result, int count)> onSessionFinished;
    std::function<void(const QString& text, int kind, int value)> onLogLine;
    // One-shot: the first time a unit is placed on the answering controller.
    std::function<void()> onFirstPlaced;
    // After each status record: what the engine reports may have changed.
    std::function<void()> onStatusChanged;
};

class IEngineBinding {
public:
    virtual ~IEngineBinding() = default;
    // The engine's handle; null when it did not open.
    virtual VelHandle Engine() const = 0;
    // Whether the controller answered in the last status record.
    virtual bool Connected() const = 0;
    // Whether the engine reports test head `board` (1 to 3) connected.
    virtual bool HeadConnected(int board) = 0;
    virtual int GetHardwareVersion(int board) = 0;
    virtual int GetFirmwareVersion(int board) = 0;
    virtual QString GetSerialNumberText(int board) = 0;
};
