// How the station opens an engine binding for a configuration. The program
// makes the engine library's binding over the run screen's parts; tests
// give their own.
#pragma once

#include <memory>

#include "sessions/model/EngineBinding.h"

struct TesterConfigEntry;

class IEngineMaker {
public:
    virtual ~IEngineMaker() = default;
    // `configuration` ends at the first entry with board-type code 0. The
    // binding exists even when the engine did not open (Engine() is null).
    virtual std::unique_ptr<IEngineBinding> Open(const TesterConfigEntry* configuration, EngineEvents events) = 0;
};
