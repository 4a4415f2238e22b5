// The clock the drivers date the board's reports and its silence by. A
// test moves it on to age what the board reported without waiting.
#pragma once

#include <cstdint>

namespace calvex {

using TTickSource = uint32_t (*)();

// platform::TickCount unless a test set another; set it while no driver runs.
TTickSource& BoardClock();
// Milliseconds on that clock.
uint32_t BoardTick();

}  // namespace calvex
