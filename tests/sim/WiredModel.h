// A board whose outputs are wired back to its inputs: a packet that sets a
// wired output moves the input it drives before the model takes the packet,
// so that every reply after it samples the input as the output left it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "SimModel.h"

namespace qtxsim {

// An output's field in the packets that set it (first byte `letter`, the
// value at `at`, `size` bytes, least significant first) and the input
// (the test's own number) it drives. A packet that sets one of several
// outputs names it at `selectAt` (0: the packet sets this output alone).
struct Wire {
    uint8_t letter;
    size_t at;
    size_t size;
    int input;
    size_t selectAt = 0;
    uint8_t selected = 0;
    bool Carries(const Bytes& packet) const;
};

class WiredModel final : public FrontModel {
public:
    // `follow` moves input `input` to `value`.
    using Follow = std::function<void(int input, uint32_t value)>;
    WiredModel(std::unique_ptr<SimModel> model, std::vector<Wire> wires, Follow follow)
        : FrontModel(std::move(model)), wires_(std::move(wires)), follow_(std::move(follow)) {}
    std::vector<Bytes> OnPacket(const Bytes& packet) override;

private:
    std::vector<Wire> wires_;
    Follow follow_;
};

}  // namespace qtxsim
