#include "LinkFaults.h"

#include <algorithm>

namespace qtxsim {

void LinkFaults::SetLatency(std::chrono::milliseconds late) {
    std::lock_guard<std::mutex> g(lock_);
    latency_ = late;
}

void LinkFaults::Stall(Clock::time_point from, Clock::time_point until) {
    std::lock_guard<std::mutex> g(lock_);
    stallFrom_ = from;
    stallUntil_ = until;
}

void LinkFaults::SilentFrom(Clock::time_point from) {
    std::lock_guard<std::mutex> g(lock_);
    silentFrom_ = from;
}

void LinkFaults::Clear() {
    std::lock_guard<std::mutex> g(lock_);
    latency_ = {};
    stallFrom_.reset();
    stallUntil_.reset();
    silentFrom_.reset();
    lastDue_ = {};
}

bool LinkFaults::Silent(Clock::time_point at) const {
    std::lock_guard<std::mutex> g(lock_);
    return silentFrom_ && at >= *silentFrom_;
}

std::optional<LinkFaults::Clock::time_point> LinkFaults::Due(Clock::time_point given) {
    std::lock_guard<std::mutex> g(lock_);
    const bool stalled = stallFrom_ && given >= *stallFrom_ && given < *stallUntil_;
    if (latency_.count() == 0 && !stalled && lastDue_ <= given) return std::nullopt;
    Clock::time_point due = (stalled ? *stallUntil_ : given) + latency_;
    // The link keeps the replies' order: none overtakes one held longer.
    due = std::max(due, lastDue_);
    lastDue_ = due;
    return due;
}

}  // namespace qtxsim
