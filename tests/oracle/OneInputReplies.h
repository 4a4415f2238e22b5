// Replies of a board with one input, for the truth's rule tests: the
// report poll is answered {kReport, value}, which reports input 1.
#pragma once

#include <cstdint>
#include <optional>

#include "Truth.h"

namespace calvex::test {

inline constexpr uint8_t kReport = 'i';

inline std::optional<int64_t> FirstInput(Reading, int64_t first, int64_t last, const qtxsim::Bytes& reply) {
    if (first != 1 || last != 1 || reply.size() != 2 || reply[0] != kReport) return std::nullopt;
    return reply[1];
}

// The board took `packet` at `took`, and its reply reached the host at `reached`.
inline void Replied(RunRecord& run, Clock::time_point took, Clock::time_point reached,
                    const qtxsim::Bytes& packet = {kReport}, const qtxsim::Bytes& reply = {kReport, 1}) {
    run.handled.push_back({took, packet, {reply}});
    run.written.push_back({reply, took, reached});
}

}  // namespace calvex::test
