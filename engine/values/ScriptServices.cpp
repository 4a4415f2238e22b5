/*
 * An atomic pointer holds the active services; it is stored and read here but never owned.
 */
#include "values/ScriptServices.h"

#include <atomic>

namespace calvex {
namespace {
std::atomic<ScriptServices*> active{nullptr};
}

void SetActiveServices(ScriptServices* services) { active.store(services); }
ScriptServices* ActiveServices() { return active.load(); }

}  // namespace calvex
