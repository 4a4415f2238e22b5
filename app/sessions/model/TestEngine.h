// What the test session controller asks of an opened engine. The engine
// binding implements it over the engine library; tests give their own.
#pragma once

#include <QString>
#include <vector>

#include "calvex/Calvex.h"

class ITestEngine {
public:
    virtual ~ITestEngine() = default;

    // 1 started, 0 refused (a run is still busy).
    virtual int ExecuteTests(const QString& preparation, const QString& preamble, const QString& postamble,
                             const std::vector<QString>& tests, int count, int rerunFailedOnly, int flag2) = 0;
    virtual void Abort() = 0;
    virtual int ExecuteMapCommands(const QString& first, const QString& second) = 0;
    virtual void SetHexFile(int slot, const QString& path) = 0;
    virtual void SetBoard(const QString& name, const QString& text2, const QString& text3, const QString& text4,
                          int value1, int value2, int value3) = 0;
    // The controller answers / the unit under test lies on it.
    virtual bool ControllerConnected() = 0;
    virtual bool UnitPlaced() = 0;
    // A character the operator typed, for the running script.
    virtual void NewInput(char16_t character) = 0;
    // The engine's handle, for its debugger.
    virtual VelHandle Engine() const = 0;
    // Shows the board driver's manual-control window (the fixture's I/O tree).
    virtual void ShowManualScreen() = 0;
};
