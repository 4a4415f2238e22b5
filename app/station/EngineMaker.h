// How the station opens an engine binding for a configuration, and lets the
// maker take back what it lent the binding before the binding goes. The
// program makes the engine library's binding over the run screen's parts;
// tests give their own.
#pragma once

#include <memory>

#include "station/EngineBinding.h"

struct TesterConfigEntry;

class IEngineMaker {
public:
    virtual ~IEngineMaker() = default;
    // `configuration` ends at the first entry with board-type code 0. The
    // binding exists even when the engine did not open (Engine() is null).
    // `events` are the station's; the maker may add its own reports.
    virtual std::unique_ptr<IEngineBinding> Open(const TesterConfigEntry* configuration, EngineEvents events) = 0;
    // The binding is about to be freed.
    virtual void Closing(IEngineBinding& binding) { (void)binding; }
};
