/*
 * Opens the engine library's binding for a configuration, handing it the IO panel and status
 * lights of the parts along with the stored debug hook and fixture flag.
 */
#include "station/CalvexMaker.h"

#include "sessions/model/CalvexBinding.h"
#include "station/EngineParts.h"

TCalvexMaker::TCalvexMaker(IEngineParts& parts, VelDebugFn debug, bool fixture)
    : parts_(parts), debug_(debug), fixture_(fixture) {}

std::unique_ptr<IEngineBinding> TCalvexMaker::Open(const TesterConfigEntry* configuration, EngineEvents events) {
    return std::make_unique<TCalvex>(configuration, parts_.IoPanel(), debug_, std::move(events), parts_.StatusLights(),
                                     fixture_);
}
