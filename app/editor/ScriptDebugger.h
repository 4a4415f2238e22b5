// The engine's debugger as the script editor sees it: breakpoints by file
// and line, and continue from a stop. The owner hands it over while an
// engine is open; tests give a recorder.
#pragma once

#include <QString>

#include "calvex/Calvex.h"

class IScriptDebugger {
public:
    virtual ~IScriptDebugger() = default;
    // A null text goes to the engine as a null pointer.
    virtual void Debugger(VelDebugCommand command, const QString& text, int value) = 0;
};

// The debugger of an opened engine.
class TEngineDebugger : public IScriptDebugger {
public:
    explicit TEngineDebugger(VelHandle engine) : engine_(engine) {}
    void Debugger(VelDebugCommand command, const QString& text, int value) override {
        velDebugger(engine_, command, text.isNull() ? nullptr : reinterpret_cast<const char16_t*>(text.utf16()), value);
    }

private:
    VelHandle engine_;
};
