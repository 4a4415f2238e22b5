#include "sessions/model/CalvexMaker.h"

#include "sessions/model/CalvexBinding.h"
#include "sessions/model/EngineParts.h"
#include "sessions/model/TestExecution.h"

TCalvexMaker::TCalvexMaker(IEngineParts& parts, VelDebugFn debug, bool fixture)
    : parts_(parts), debug_(debug), fixture_(fixture) {}

std::unique_ptr<IEngineBinding> TCalvexMaker::Open(const TesterConfigEntry* configuration, EngineEvents events) {
    TTestExecution* session = &parts_.Session();
    events.onScriptStatus = [session](int index, int status) { session->OnScriptStatus(index, status); };
    events.onSessionFinished = [session](int result, int count) { session->OnSessionFinished(result, count); };
    events.onLogLine = [parts = &parts_](const QString& text, int kind, int value) {
        parts->LogLine(text, kind, value);
    };
    // The session's can-run state follows the engine's reports.
    events.onStatusChanged = [session, stationHears = std::move(events.onStatusChanged)] {
        session->UpdateCanRun();
        if (stationHears) stationHears();
    };
    auto binding = std::make_unique<TCalvex>(configuration, parts_.IoPanel(), debug_, std::move(events),
                                             parts_.StatusLights(), fixture_);
    // A binding whose engine did not open is never given to the session.
    if (binding->Engine()) session->SetCalvex(binding.get());
    return binding;
}

// The station holds one binding at a time: the session's engine is this one.
void TCalvexMaker::Closing(IEngineBinding&) { parts_.Session().SetCalvex(nullptr); }
