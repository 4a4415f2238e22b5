// The connectors of the fixture's three test heads: per pin its signal, the
// feature mask of the commands that act on it, and the manual's topic.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct PinInfo_t {
    std::string name;
    std::uint32_t mask = 0;
    // 0: the manual has no topic for the pin.
    int helpContext = 0;
};

inline constexpr int kTestHeadCount = 3;

// The pins of head 0 to 2 (T1 to T3) in pin order: 21, 22 and 22.
std::span<const PinInfo_t> HeadPins(int head);
