// When the scheduler tells that a board's link was lost: ticks given as a
// string, one character per tick ('A' alive with a packet received since
// the tick before, 'a' alive without one, '.' not alive without one, 'x'
// not alive with one, 'F' the transport failed while the credit lasts,
// 'h' not alive without one while the link holds bytes the host has not
// handled: a stalled host, 's' not alive without one, the first tick after
// a host stall), and the ticks that tell a loss.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/LinkLossWatch.h"

namespace calvex {
namespace {

std::vector<int> LossTicks(const std::string& ticks) {
    TLinkLossWatch watch;
    std::vector<int> told;
    int failures = 0;
    uint32_t received = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
        const char tick = ticks[i];
        if (tick == 'A' || tick == 'x') ++received;
        if (tick == 'F') ++failures;
        const bool alive = tick != '.' && tick != 'x' && tick != 'h' && tick != 's';
        if (watch.Tick(alive, failures, received, tick != 'h', tick != 's')) told.push_back(static_cast<int>(i) + 1);
    }
    return told;
}

TEST(LinkLossWatch, TellsEachLossOnceUntilTheBoardAnswers) {
    struct Case {
        const char* what;
        std::string ticks;
        std::vector<int> told;
    };
    // The silent ticks a live link may pass without a loss, and the one
    // after them that tells it.
    const std::string quiet(TLinkLossWatch::kSilentTicksBeforeLoss, '.');
    const int told = TLinkLossWatch::kSilentTicksBeforeLoss + 1;
    // A stall of three times the silence that tells a loss.
    constexpr int kStall = 3 * (TLinkLossWatch::kSilentTicksBeforeLoss + 1);
    const std::string stall(kStall, 'h');
    const Case cases[] = {
        {"a board that never answered lost nothing", quiet + "....", {}},
        {"a live link that falls silent", "AA" + quiet + ".", {2 + told}},
        {"silent as long as a loaded host may take, then an answer", "AA" + quiet + "AA", {}},
        {"silent again after it answered again", "AA" + quiet + ".A" + quiet + ".", {2 + told, 3 + 2 * told}},
        {"silences broken by answers add up to nothing", "AA" + quiet + "A" + quiet + "A", {}},
        {"the transport failed while the credit lasts", "AAFaa", {3}},
        {"a failure and the silence after it are one loss", "AAF" + quiet + "..", {3}},
        {"a failure, an answer, then silence", "AAFA" + quiet + ".", {3, 4 + told}},
        {"a second failure before any answer", "AFaF", {2}},
        {"credit spent while the board still answers", "AAxxA", {}},
        {"credit spent, then silence", "AAx" + quiet + ".", {3 + told}},
        {"a live link alone", std::string(20, 'A'), {}},
        {"a host stall: its ticks with replies waiting count for nothing", "AA" + stall + "A", {}},
        {"a stall within a silence neither adds nor breaks it", "AA...." + stall + quiet, {2 + kStall + told}},
        {"a board silent after the host caught up", "AA" + stall + quiet + ".", {2 + kStall + told}},
        {"the tick after a host stall counts for nothing", "AA" + quiet + "s" + "A", {}},
        {"nor breaks a silence", "AA...." + std::string("s") + quiet, {2 + 1 + told}},
    };
    for (const Case& c : cases) EXPECT_EQ(LossTicks(c.ticks), c.told) << c.what;
}

}  // namespace
}  // namespace calvex
