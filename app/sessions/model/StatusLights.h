// What the engine binding and the session screens show on the status
// lights: one connected and one placed light per fixture test head, and the
// verdict light of the last session.
#pragma once

#include <array>
#include <functional>

// States of a connected or placed light.
enum LightState : int { kLightOn = 0, kLightOff = 1, kLightNotApplicable = 4 };

// States of the verdict light.
enum VerdictLight : int {
    kVerdictPassed = 0,
    kVerdictFailed = 1,
    kVerdictAborted = 2,
    kVerdictRunning = 3,
    kVerdictNotExecuted = 4,
};

inline constexpr int kTestHeads = 3;
using HeadLights = std::array<int, kTestHeads>;

class IStatusLights {
public:
    virtual ~IStatusLights() = default;
    virtual void SetConnected(int head1, int head2, int head3) = 0;
    virtual void SetPlaced(int head1, int head2, int head3) = 0;
    virtual void SetVerdict(int verdict, bool visible) = 0;
};

struct TestHeadLights {
    HeadLights connected;
    HeadLights placed;
};

// The lights of the three heads: a head that answers is green and shows
// whether the unit lies on it; a silent head is red when the configuration
// lists it and grey when it does not. `answers` and `placed` take the head
// number 1 to 3.
TestHeadLights HeadLightTable(const std::array<bool, kTestHeads>& listed, const std::function<bool(int head)>& answers,
                              const std::function<bool(int head)>& placed);

// The verdict light the run screen shows for a session verdict (0 passed,
// 1 failed, 2 aborted, 3 not executed); -1 for a value that leaves it.
int SessionVerdictLight(int verdict);
