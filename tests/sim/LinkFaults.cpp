/*
 * Keeps a board's link fault settings under one mutex. The setters replace them, and the board
 * asks Silent about each packet and Due and Lost about each reply.
 */
#include "LinkFaults.h"

#include <algorithm>

namespace qtxsim {

void LinkFaults::SetLatency(std::chrono::milliseconds late, Clock::time_point from) {
    std::lock_guard<std::mutex> g(lock_);
    latency_ = late;
    lateFrom_ = from;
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

void LinkFaults::LoseFrom(Clock::time_point from, int count) {
    std::lock_guard<std::mutex> g(lock_);
    lossFrom_ = from;
    toLose_ = count;
}

void LinkFaults::Clear() {
    std::lock_guard<std::mutex> g(lock_);
    latency_ = {};
    lateFrom_ = {};
    stallFrom_.reset();
    stallUntil_.reset();
    silentFrom_.reset();
    lossFrom_.reset();
    toLose_ = 0;
    lastDue_ = {};
}

bool LinkFaults::Silent(Clock::time_point at) const {
    std::lock_guard<std::mutex> g(lock_);
    return silentFrom_ && at >= *silentFrom_;
}

std::optional<LinkFaults::Clock::time_point> LinkFaults::Due(Clock::time_point given) {
    std::lock_guard<std::mutex> g(lock_);
    const bool stalled = stallFrom_ && given >= *stallFrom_ && given < *stallUntil_;
    // lateFrom_ defaults to the clock's epoch, so the latency applies to every reply unless a
    // start is given.
    const std::chrono::milliseconds latency = given >= lateFrom_ ? latency_ : std::chrono::milliseconds(0);
    // With no hold, the reply goes at once, unless an earlier reply is held past `given`.
    if (latency.count() == 0 && !stalled && lastDue_ <= given) return std::nullopt;
    // With 50 ms latency, a reply given at t is due at t+50 and one given at t+10 at t+60. A
    // stalled reply waits for the stall's end, plus the latency.
    Clock::time_point due = (stalled ? *stallUntil_ : given) + latency;
    // The link keeps the replies' order: none overtakes one held longer.
    due = std::max(due, lastDue_);
    lastDue_ = due;
    return due;
}

bool LinkFaults::Lost(Clock::time_point given) {
    std::lock_guard<std::mutex> g(lock_);
    // Each lost reply uses up one of the count set by LoseFrom.
    if (!lossFrom_ || given < *lossFrom_ || toLose_ == 0) return false;
    --toLose_;
    return true;
}

}  // namespace qtxsim
