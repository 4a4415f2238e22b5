// A board that holds its replies back for many ticks and then sends them
// all at once (a stall, then its backlog), seen through a link the host
// finds drained all along: each reply must still answer its own packet.
// The board loops its outputs back (input 1 is bit 1 of group 1 as its
// last 'T' packet set it) and acknowledges every configuration and
// extension packet with '['; one given reply may be lost on the way.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "Qtx50Host.h"
#include "ScopedSeam.h"

namespace calvex::test {
namespace {

constexpr auto kPace = std::chrono::milliseconds(20);
constexpr uint32_t kShortWaitMs = 300;
constexpr int kTicksBeforeStall = 4;
constexpr int kShortStall = 4;
// Longer than a mark waits for its reply.
constexpr int kLongStall = 13;

class StallingBoard {
public:
    explicit StallingBoard(HostedQtx50& d) : replies_(d) {}
    // The first '[' the board sends from now on is lost on the way.
    void LoseNextAck() { loseNextAck_ = true; }
    std::string Tick() {
        return replies_.Tick([this](const Bytes& packet) { return Answer(packet); }) + "/";
    }
    // The board holds every reply from now on until Release.
    void Stall() { replies_.LinkHolds(true); }
    // The board sends its backlog and answers in time again.
    void Release() {
        replies_.HandleAllBut(0);
        replies_.LinkHolds(false);
    }
    std::string TickInTime() {
        std::string letters = Tick();
        replies_.HandleAllBut(0);
        return letters;
    }

private:
    std::vector<Bytes> Answer(const Bytes& packet) {
        switch (packet[0]) {
        case 'V': {
            Bytes status(qtx50::kStatusReplyLength, 0);
            status[0] = 'V';
            return {status};
        }
        case 'T': {
            Bytes inputs(qtx50::kInputReplyLength, 0);
            inputs[0] = 'T';
            inputs[1] = packet[17] & 1u;
            return {inputs};
        }
        case '\\': return WithAck(ExtensionReply(packet[1]));
        case 'Q':
        case 'R':
        case 'S':
        case 'U': return WithAck({});
        default: return {};
        }
    }
    static Bytes ExtensionReply(uint8_t inputCount) {
        Bytes reply{'\\', inputCount};
        reply.resize(2 + inputCount, 0);
        uint8_t sum = 0;
        for (uint8_t b : reply) sum = static_cast<uint8_t>(sum + b);
        reply.push_back(static_cast<uint8_t>(-sum));
        return reply;
    }
    std::vector<Bytes> WithAck(Bytes before) {
        std::vector<Bytes> replies;
        if (!before.empty()) replies.push_back(std::move(before));
        if (!std::exchange(loseNextAck_, false)) replies.push_back({'['});
        return replies;
    }

    ReplyQueue replies_;
    bool loseNextAck_ = false;
};

// A new driver in its cycle, the extension packet going each tick or not.
std::string Start(HostedQtx50& d, StallingBoard& board, bool extension) {
    if (extension) {
        EXPECT_EQ(kHwOk, d.ConfigExtIo(1, 1, false));
    }
    std::string ticks;
    for (int i = 0; i < kTicksBeforeStall; ++i) ticks += board.TickInTime();
    return ticks;
}

template <class Result>
std::string TickUntil(StallingBoard& board, std::future<Result>& waiting) {
    std::string ticks;
    do ticks += board.TickInTime();
    while (waiting.wait_for(kPace) != std::future_status::ready);
    return ticks;
}

struct StallCase {
    const char* what;
    bool extension;  // its packet, acknowledged each tick, goes out during the stall
    int stalledTicks;
};

// The board stalls; a waiting supply configuration goes out in the last
// stalled tick and its own '[' is lost; then the backlog comes. The older
// packets' '[' in the backlog are not the supply's: its wait must fail.
// After a stall longer than a mark waits (eleven drained ticks) the oldest
// marks are gone, so the backlog's replies would take later packets' marks.
void ExpectNoSuccessOnABacklogAcknowledgement(const StallCase& c) {
    testsupport::ScopedSeam<uint32_t> shortWait(BoardWaitCapMs(), kShortWaitMs);
    HostedQtx50 d;
    StallingBoard board(d);
    std::string ticks = Start(d, board, c.extension);
    board.Stall();
    for (int i = 0; i < c.stalledTicks; ++i) ticks += board.Tick();
    board.LoseNextAck();
    auto waiting = StartWaiting([&d] { return d.ConfigSupply(1, 5000, 0, true); });
    ticks += "|supply " + board.Tick();
    board.Release();
    ticks += "|backlog " + TickUntil(board, waiting);
    EXPECT_EQ(kHwNoReply, waiting.get()) << c.what << "; ticks " << ticks
                                         << ": STALL BACKLOG ACK LENT: a backlog's '[' counted as the supply's";
}

// A backlog longer than a mark's life: its replies answer packets whose
// marks are gone, so none lends its '[' to a configuration whose own was lost.
TEST(Qtx50StallAttack, AConfigurationWhoseAcknowledgementWasLostFailsAfterAStallsBacklog) {
    const StallCase cases[] = {
        {"a short stall, the extension packet each tick (control)", true, kShortStall},
        {"a long stall, no extension packet (control)", false, kLongStall},
        {"a long stall, the extension packet each tick", true, kLongStall},
    };
    for (const StallCase& c : cases) ExpectNoSuccessOnABacklogAcknowledgement(c);
}

// The board stalls; a stimulus, then a fresh reading, in the last stalled
// ticks; then the backlog comes. Its replies answer packets from before the
// stimulus: the reading must reflect the stimulus or fail, though after a
// long stall they would take the marks of 'T' packets sent after it began.
void ExpectAFreshReadingReflectsTheStimulusAfterABacklog(const StallCase& c) {
    testsupport::ScopedSeam<uint32_t> shortWait(BoardWaitCapMs(), kShortWaitMs);
    HostedQtx50 d;
    StallingBoard board(d);
    std::string ticks = Start(d, board, c.extension);
    board.Stall();
    for (int i = 0; i < c.stalledTicks; ++i) ticks += board.Tick();
    ASSERT_EQ(kHwOk, d.SetDigital(1, 1, 1, 1, false));
    auto reading = StartWaiting([&d] { return d.TestDigital(1, TSample::Fresh); });
    ticks += "|input 1 " + board.Tick() + board.Tick();
    board.Release();
    ticks += "|backlog " + TickUntil(board, reading);
    const TReading got = reading.get();
    EXPECT_TRUE(got == TReading::Of(1) || got.status != kHwOk)
        << c.what << "; ticks " << ticks << "; read " << got.value
        << ": STALL BACKLOG STALE READING: a fresh reading took a reply from before the stimulus";
}

// A backlog longer than a mark's life: no reply of it answers a fresh
// reading with a sample from before its stimulus.
TEST(Qtx50StallAttack, AFreshReadingAfterAStallsBacklogReflectsTheStimulus) {
    const StallCase cases[] = {
        {"a short stall (control)", false, kShortStall},
        {"a long stall, the extension packet each tick (control)", true, kLongStall},
        {"a long stall", false, kLongStall},
    };
    for (const StallCase& c : cases) ExpectAFreshReadingReflectsTheStimulusAfterABacklog(c);
}

}  // namespace
}  // namespace calvex::test
