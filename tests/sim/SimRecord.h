// What a simulated board really did, written on the simulator's side: every
// packet its model handled, with the time the model took it, and the
// replies the model produced for it (the values sampled at that time).
// A recording model wraps a board's model; the record outlives a restart,
// when the fresh model is wrapped around the same record.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "SimModel.h"

namespace qtxsim {

struct HandledPacket {
    std::chrono::steady_clock::time_point time;
    Bytes packet;                // as the model took it (no checksum byte)
    std::vector<Bytes> replies;  // as the model produced them
};

class SimRecord {
public:
    void Add(HandledPacket handled);
    std::vector<HandledPacket> Handled() const;

private:
    mutable std::mutex lock_;
    std::vector<HandledPacket> handled_;
};

class RecordingModel final : public FrontModel {
public:
    RecordingModel(std::unique_ptr<SimModel> model, std::shared_ptr<SimRecord> record)
        : FrontModel(std::move(model)), record_(std::move(record)) {}
    std::vector<Bytes> OnPacket(const Bytes& packet) override;

private:
    std::shared_ptr<SimRecord> record_;
};

}  // namespace qtxsim
