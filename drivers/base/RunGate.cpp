/*
 * One mutex guards both flags. Open and Close set open_; TakeOut builds the packet under the lock,
 * so a Close cannot fall between the build and the hand-out. Written clears inFlight_ and wakes
 * the waiting Close.
 */
#include "base/RunGate.h"

namespace calvex {

void TRunGate::Open() {
    std::lock_guard<std::mutex> g(lock_);
    open_ = true;
}

void TRunGate::Close() {
    std::unique_lock<std::mutex> g(lock_);
    open_ = false;
    written_.wait(g, [this] { return !inFlight_; });
}

TRunGate::Packet TRunGate::TakeOut(const std::function<Packet()>& build) {
    std::lock_guard<std::mutex> g(lock_);
    if (!open_) return {};
    Packet packet = build();
    inFlight_ = !packet.empty();
    return packet;
}

void TRunGate::Written() {
    {
        std::lock_guard<std::mutex> g(lock_);
        inFlight_ = false;
    }
    written_.notify_all();
}

bool TRunGate::IsOpen() {
    std::lock_guard<std::mutex> g(lock_);
    return open_;
}

}  // namespace calvex
