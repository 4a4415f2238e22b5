// The QTX50's acknowledgements after the board fell silent for less than
// the acknowledgement time-out and answered again: the packets handed out
// in the silence are never answered, and the '[' of a later change is its
// own, neither taken for one of those nor lent to it by a later packet.
// A board that stalls instead, holding its replies back for many ticks and
// then sending them all at once, leaves the same marks owed: each reply of
// its backlog must still answer its own packet. The test plays the
// scheduler (one batch of polls a tick) and the board.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "Qtx50Host.h"
#include "ScopedSeam.h"
#include "qtx50/Qtx50.h"

namespace calvex::test {
namespace {

// What the board answers to a packet of `letter`, in its order.
std::vector<Bytes> Answers(char letter) {
    switch (letter) {
    case 'T': {
        Bytes inputs(25, 0);
        inputs[0] = 'T';
        return {inputs};
    }
    case '\\': return {{'\\', 0, static_cast<uint8_t>(-'\\')}, {'['}};
    case 'V': {
        Bytes status(qtx50::kStatusReplyLength, 0);
        status[0] = 'V';
        return {status};
    }
    case 'Q':
    case 'R':
    case 'S':
    case 'U': return {{'['}};
    default: return {};
    }
}

class Board {
public:
    explicit Board(TQtx50& d) : d_(d) {}
    // One scheduler tick; a silent board answers nothing, and `unanswered`
    // is a packet whose '[' it drops. Returns the letters handed out.
    std::string Tick(bool silent, char unanswered = 0) {
        std::string letters;
        const uint8_t* packet = nullptr;
        while (d_.GetNextPacket(&packet) > 0) {
            const char letter = static_cast<char>(packet[0]);
            letters += letter;
            if (silent) continue;
            for (const Bytes& answer : Answers(letter))
                if (!(letter == unanswered && answer == Bytes{'['})) Receive(d_, answer);
        }
        return letters;
    }

private:
    TQtx50& d_;
};

TEST(Qtx50Silence, AChangeAfterTheBoardAnsweredAgainEndsOnItsOwnAcknowledgement) {
    struct Case {
        const char* what;
        std::function<void(TQtx50&)> setup;   // before the board falls silent
        std::function<void(TQtx50&)> silent;  // while it is silent
        int silentTicks;
        bool ownAck;  // the change's packet is acknowledged
        ThwError_t result;
    };
    const auto extension = [](TQtx50& d) { d.ConfigExtIo(0, 1, false); };
    const auto none = [](TQtx50&) {};
    const auto windowChange = [](TQtx50& d) { d.ConfigSupply(1, 5000, 0, false); };
    const Case cases[] = {
        {"extension packets, no silence, answered", extension, none, 0, true, kHwOk},
        {"extension packets, no silence, unanswered", extension, none, 0, false, kHwNoReply},
        {"extension packets lost in the silence, answered", extension, none, 6, true, kHwOk},
        {"extension packets lost in the silence, unanswered", extension, none, 6, false, kHwNoReply},
        {"a window's change lost in the silence, answered", none, windowChange, 6, true, kHwOk},
        {"a window's change lost in the silence, unanswered", none, windowChange, 6, false, kHwNoReply},
        {"both lost in the silence, answered", extension, windowChange, 6, true, kHwOk},
        {"both lost in the silence, unanswered", extension, windowChange, 6, false, kHwNoReply},
    };
    for (const Case& c : cases) {
        TQtx50 d(nullptr, nullptr);
        Board board(d);
        c.setup(d);
        for (int i = 0; i < 4; ++i) board.Tick(false);
        c.silent(d);
        for (int i = 0; i < c.silentTicks; ++i) board.Tick(true);
        for (int i = 0; i < 4; ++i) board.Tick(false);
        auto waiting = std::async(std::launch::async, [&d] { return d.ConfigDigitalGroup(1, 3300, true); });
        // The board answers on: with the change's '[' dropped, the later
        // packets' acknowledgements still come before the time-out.
        const char unanswered = c.ownAck ? 0 : 'R';
        while (board.Tick(false, unanswered).find('R') == std::string::npos) {}
        for (int i = 0; i < 8; ++i) board.Tick(false, unanswered);
        EXPECT_EQ(c.result, waiting.get()) << c.what;
    }
}

// The board falls silent a few ticks, dropping what comes, and then
// answers again at once. After the silence its replies answer later
// packets than the marks still owed, as a stalled board's backlog would
// answer those: the driver cannot tell the two apart. A waiting change
// that went out in the silence, or right after it with its own '['
// lost, fails, though another change goes out after the silence and its
// '[' comes first; an extension change succeeds once a later extension
// packet, which carries it too, was answered.
TEST(Qtx50Silence, AChangeNearASilenceEndsOnlyOnAnAcknowledgementOfItsOwn) {
    struct Case {
        const char* what;
        std::function<ThwError_t(TQtx50&)> change;
        int silentBefore;  // ticks, before the change is marked
        int silentFrom;    // ticks, from the change's tick on
        bool ownAck;       // the board acknowledges the change's packet
        ThwError_t result;
        bool extensionInUse = true;
        bool supplyAfter = false;  // a supply change goes out once the silence ends
    };
    const auto group = [](TQtx50& d) { return d.ConfigDigitalGroup(1, 3300, true); };
    const auto extension = [](TQtx50& d) { return d.ConfigExtIo(0, 2, true); };
    const Case cases[] = {
        {"group voltage, no silence (control)", group, 0, 0, true, kHwOk},
        {"group voltage, no silence, its '[' lost (control)", group, 0, 0, false, kHwNoReply},
        {"group voltage, three silent ticks from it", group, 0, 3, true, kHwNoReply},
        {"group voltage, six silent ticks from it", group, 0, 6, true, kHwNoReply},
        {"group voltage right after three silent ticks, its '[' lost", group, 3, 0, false, kHwNoReply},
        {"group voltage right after six silent ticks, its '[' lost", group, 6, 0, false, kHwNoReply},
        {"extension, three silent ticks from it", extension, 0, 3, true, kHwOk},
        {"no extension, a supply after it, no silence (control)", group, 0, 0, true, kHwOk, false, true},
        {"no extension, a supply after it, three silent ticks from it", group, 0, 3, true, kHwNoReply, false, true},
    };
    for (const Case& c : cases) {
        TQtx50 d(nullptr, nullptr);
        Board board(d);
        if (c.extensionInUse) d.ConfigExtIo(0, 1, false);
        for (int i = 0; i < 4; ++i) board.Tick(false);
        std::string ticks;
        for (int i = 0; i < c.silentBefore; ++i) ticks += board.Tick(true) + "/";
        auto waiting = StartWaiting([&] { return c.change(d); });
        ticks += "|";
        const char unanswered = c.ownAck ? 0 : 'R';
        for (int i = 0; i < c.silentFrom; ++i) ticks += board.Tick(true) + "/";
        if (c.supplyAfter) d.ConfigSupply(1, 5000, 0, false);
        for (int i = 0; i < 12; ++i) ticks += board.Tick(false, unanswered) + "/";
        EXPECT_EQ(c.result, waiting.get())
            << c.what << "; ticks " << ticks << ": the change ended on a '[' that may not be its own";
    }
}

constexpr auto kPace = std::chrono::milliseconds(20);
constexpr uint32_t kShortWaitMs = 300;
constexpr int kTicksBeforeStall = 4;
constexpr int kShortStall = 4;
// Longer than a mark waits for its reply.
constexpr int kLongStall = 13;

// A stalling board loops its outputs back (input 1 is bit 1 of group 1 as
// its last 'T' packet set it) and acknowledges every configuration and
// extension packet with '['; one given reply may be lost on the way. The
// link is found drained all along.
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

struct StallCase {
    const char* what;
    bool extension;  // its packet, acknowledged each tick, goes out during the stall
    int stalledTicks;
};

// A new driver in its cycle on a stalling board that then stalls for the
// case's ticks; `ticks` holds the letters handed out, a tick's ending in '/'.
struct StalledBoard {
    explicit StalledBoard(const StallCase& c) : ticks(Start(d, board, c.extension)) {
        board.Stall();
        for (int i = 0; i < c.stalledTicks; ++i) ticks += board.Tick();
    }
    // The board sends its backlog, then answers in time until `waiting` ends.
    template <class Result>
    void SendBacklogUntil(std::future<Result>& waiting) {
        board.Release();
        ticks += "|backlog ";
        do ticks += board.TickInTime();
        while (waiting.wait_for(kPace) != std::future_status::ready);
    }

    testsupport::ScopedSeam<uint32_t> shortWait{BoardWaitCapMs(), kShortWaitMs};
    HostedQtx50 d;
    StallingBoard board{d};
    std::string ticks;
};

// The board stalls; a waiting supply configuration goes out in the last
// stalled tick and its own '[' is lost; then the backlog comes. The older
// packets' '[' in the backlog are not the supply's: its wait must fail.
// After a stall longer than a mark waits (eleven drained ticks) the oldest
// marks are gone, so the backlog's replies would take later packets' marks.
void ExpectNoSuccessOnABacklogAcknowledgement(const StallCase& c) {
    StalledBoard stalled(c);
    stalled.board.LoseNextAck();
    auto waiting = StartWaiting([&stalled] { return stalled.d.ConfigSupply(1, 5000, 0, true); });
    stalled.ticks += "|supply " + stalled.board.Tick();
    stalled.SendBacklogUntil(waiting);
    EXPECT_EQ(kHwNoReply, waiting.get()) << c.what << "; ticks " << stalled.ticks
                                         << ": a backlog's '[' counted as the supply's";
}

// A backlog longer than a mark's life: its replies answer packets whose
// marks are gone, so none lends its '[' to a configuration whose own was lost.
TEST(Qtx50Silence, AConfigurationWhoseAcknowledgementWasLostFailsAfterAStallsBacklog) {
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
    StalledBoard stalled(c);
    ASSERT_EQ(kHwOk, stalled.d.SetDigital(1, 1, 1, 1, false));
    auto reading = StartWaiting([&stalled] { return stalled.d.TestDigital(1, TSample::Fresh); });
    stalled.ticks += "|input 1 " + stalled.board.Tick() + stalled.board.Tick();
    stalled.SendBacklogUntil(reading);
    const TReading got = reading.get();
    EXPECT_TRUE(got == TReading::Of(1) || got.status != kHwOk)
        << c.what << "; ticks " << stalled.ticks << "; read " << got.value
        << ": a fresh reading took a reply from before the stimulus";
}

// A backlog longer than a mark's life: no reply of it answers a fresh
// reading with a sample from before its stimulus.
TEST(Qtx50Silence, AFreshReadingAfterAStallsBacklogReflectsTheStimulus) {
    const StallCase cases[] = {
        {"a short stall (control)", false, kShortStall},
        {"a long stall, the extension packet each tick (control)", true, kLongStall},
        {"a long stall", false, kLongStall},
    };
    for (const StallCase& c : cases) ExpectAFreshReadingReflectsTheStimulusAfterABacklog(c);
}

}  // namespace
}  // namespace calvex::test
