#include "SimRecord.h"

namespace qtxsim {

void SimRecord::Add(HandledPacket handled) {
    std::lock_guard<std::mutex> g(lock_);
    handled_.push_back(std::move(handled));
}

std::vector<HandledPacket> SimRecord::Handled() const {
    std::lock_guard<std::mutex> g(lock_);
    return handled_;
}

// The time is taken before the model samples its values: a reply holds
// what the board had at that time or just after.
std::vector<Bytes> RecordingModel::OnPacket(const Bytes& packet) {
    const auto time = std::chrono::steady_clock::now();
    std::vector<Bytes> replies = model_->OnPacket(packet);
    record_->Add({time, packet, replies});
    return replies;
}

}  // namespace qtxsim
