// Time faults of a board's link, judged by the time each packet or reply
// meets the board: every reply late by a fixed time, in order; a stall in
// which the board answers nothing and after which its backlog goes out at
// once, in order; silence from a time on, in which the board takes
// nothing; a loss of replies in a row from a time, while the board takes
// every packet and acts on it. A board consults it for every packet once
// it is set.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>

namespace qtxsim {

class LinkFaults {
public:
    using Clock = std::chrono::steady_clock;

    // Every reply given from `from` on is late by `late`.
    void SetLatency(std::chrono::milliseconds late, Clock::time_point from = {});
    // The board holds every reply given from `from` until `until`.
    void Stall(Clock::time_point from, Clock::time_point until);
    // The board takes nothing from `from` on.
    void SilentFrom(Clock::time_point from);
    // The next `count` replies given from `from` on are lost.
    void LoseFrom(Clock::time_point from, int count);
    // No fault from now on.
    void Clear();

    // Whether a packet that meets the board at `at` finds it silent.
    bool Silent(Clock::time_point at) const;
    // When a reply given at `given` goes out on the link: never before a
    // reply given earlier; nothing when the link holds it not at all.
    std::optional<Clock::time_point> Due(Clock::time_point given);
    // Whether the link loses a reply given at `given`; each one lost counts.
    bool Lost(Clock::time_point given);

private:
    mutable std::mutex lock_;
    std::chrono::milliseconds latency_{0};
    Clock::time_point lateFrom_{};
    std::optional<Clock::time_point> stallFrom_, stallUntil_, silentFrom_, lossFrom_;
    int toLose_ = 0;
    Clock::time_point lastDue_{};
};

}  // namespace qtxsim
