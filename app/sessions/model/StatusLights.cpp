/*
 * Turns head answers and the configuration's list into connected and placed light states, and maps
 * session verdicts to verdict-light states.
 */
#include "sessions/model/StatusLights.h"

TestHeadLights HeadLightTable(const std::array<bool, kTestHeads>& listed, const std::function<bool(int head)>& answers,
                              const std::function<bool(int head)>& placed) {
    TestHeadLights lights{};
    for (int i = 0; i < kTestHeads; ++i) {
        // Heads are numbered from 1, the arrays from 0, so head 2 fills element 1.
        const int head = i + 1;
        if (answers(head)) {
            lights.connected[i] = kLightOn;
            lights.placed[i] = placed(head) ? kLightOn : kLightOff;
        } else {
            // A silent head's placed light is always not applicable, whatever `placed` would say.
            lights.connected[i] = listed[i] ? kLightOff : kLightNotApplicable;
            lights.placed[i] = kLightNotApplicable;
        }
    }
    return lights;
}

int SessionVerdictLight(int verdict) {
    switch (verdict) {
    case 0: return kVerdictPassed;
    case 1: return kVerdictFailed;
    // Aborted (2) and not executed (3) both show the not-executed light; this switch never returns
    // kVerdictAborted.
    case 2:
    case 3: return kVerdictNotExecuted;
    default: return -1;
    }
}
