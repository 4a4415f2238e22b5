// Opens the engine library's binding with the run screen's parts and hands
// the opened engine to the session controller, which gives it back before
// the binding goes.
#pragma once

#include "calvex/Calvex.h"
#include "station/EngineMaker.h"

class IEngineParts;

class TCalvexMaker : public IEngineMaker {
public:
    TCalvexMaker(IEngineParts& parts, VelDebugFn debug, bool fixture);
    std::unique_ptr<IEngineBinding> Open(const TesterConfigEntry* configuration, EngineEvents events) override;
    void Closing(IEngineBinding& binding) override;

private:
    IEngineParts& parts_;
    VelDebugFn debug_;
    bool fixture_;
};
