// One stored run: what velExecuteTests or velExecuteMapCommands queued.
// The worker takes its own copy, so a run queued after velAbort never
// changes the run still finishing.
#pragma once

#include <string>
#include <vector>

namespace calvex {

// Every member has an initializer, so a run names only what it sets.
struct TRunRequest {
    bool mapCommands = false;
    bool syntaxCheck = false;
    bool rerun = false;
    bool coverStop = false;
    std::u16string preparation{};
    std::u16string preamble{};
    std::u16string postamble{};
    std::vector<std::u16string> scripts{};
};

}  // namespace calvex
