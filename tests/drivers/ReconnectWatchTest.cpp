// When the scheduler reconnects a TCP board: ticks given as a string, one
// character per tick ('.' link not alive, 'A' alive, 's' not alive, the
// first tick after a host stall), and the ticks that reconnect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ReconnectWatch.h"

namespace calvex {
namespace {

std::vector<int> ReconnectingTicks(const std::string& ticks) {
    TReconnectWatch watch;
    std::vector<int> reconnects;
    for (size_t i = 0; i < ticks.size(); ++i)
        if (watch.Tick(ticks[i] == 'A', ticks[i] != 's')) reconnects.push_back(static_cast<int>(i) + 1);
    return reconnects;
}

TEST(ReconnectWatch, EleventhTickWithoutALiveLinkReconnects) {
    struct Case {
        const char* what;
        std::string ticks;
        std::vector<int> reconnects;
    };
    const Case cases[] = {
        {"10 silent ticks", std::string(10, '.'), {}},
        {"11 silent ticks", std::string(11, '.'), {11}},
        {"again every 11", std::string(33, '.'), {11, 22, 33}},
        {"a reply between does not clear the count", ".....A......", {12}},
        {"a live link alone never reconnects", std::string(40, 'A'), {}},
        {"ticks that end host stalls count for nothing", ".....s.s.s.....", {14}},
        {"a stall between two silences", "..........s.", {12}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReconnectingTicks(c.ticks), c.reconnects) << c.what;
}

}  // namespace
}  // namespace calvex
