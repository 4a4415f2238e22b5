// The QTX50's replies without an identity while its host lags behind the
// board all along, drops single replies or loses the link: a waiting
// configuration ends on its own '[' (and not on another), and a fresh
// reading reflects what was set before it. The test plays the scheduler
// (one batch of polls a tick, a tick each pace while a wait runs), the
// board and the host. The board loops its outputs back: input 1 is bit 1
// of group 1 as the 'T' packet set it, input 2 bit 1 of the extension
// outputs of the last '\' packet before it, input 3 whether the last 'Q'
// packet before it set supply 1; extension input 1 (input 21) is bit 1 of
// the extension outputs of its '\' packet, input 22 bit 1 of group 1 of
// the last 'T' packet before it, and the bits of each further extension
// input byte read 1.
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

class Board {
public:
    explicit Board(HostedQtx50& d) : replies_(d) {}
    // The `nth` reply of `letter` from now on is lost on the way.
    void Lose(char letter, int nth) { losses_.push_back({letter, nth}); }
    // One scheduler tick; the replies queue up for the host. Returns the
    // letters handed out, '-' for none.
    std::string Tick() {
        return replies_.Tick([this](const Bytes& packet) {
            std::vector<Bytes> replies;
            Answer(packet, replies);
            return replies;
        });
    }
    // The host handles the replies of all ticks but the last `behind`.
    void HandleAllBut(size_t behind) { replies_.HandleAllBut(behind); }
    // The replies not handled yet are on a late link, out of the host's sight.
    void LinkHolds(bool holds) { replies_.LinkHolds(holds); }
    // The replies not handled yet are lost on the way.
    void Drop() { replies_.Drop(); }
    // Ticks while `waiting` runs, the host `behind` ticks behind, then
    // catches up; `beforeEach` runs before each tick. Returns the letters
    // handed out.
    template <class Result>
    std::string TickWhile(
        std::future<Result>& waiting, size_t behind, const std::function<void()>& beforeEach = [] {}) {
        std::string ticks;
        do {
            beforeEach();
            ticks += Tick() + "/";
            HandleAllBut(behind);
        } while (waiting.wait_for(kPace) != std::future_status::ready);
        HandleAllBut(0);
        return ticks;
    }

private:
    struct Loss {
        char letter;
        int nth;
    };

    // `reply` reaches the host unless it is a loss still to come.
    void Push(Bytes reply, std::vector<Bytes>& replies) {
        for (auto loss = losses_.begin(); loss != losses_.end(); ++loss) {
            if (loss->letter != static_cast<char>(reply[0]) || --loss->nth > 0) continue;
            losses_.erase(loss);
            return;
        }
        replies.push_back(std::move(reply));
    }

    void Answer(const Bytes& packet, std::vector<Bytes>& replies) {
        switch (packet[0]) {
        case 'T': {
            group1_ = packet[17] & 1u;
            Bytes inputs(25, 0);
            inputs[0] = 'T';
            inputs[1] = static_cast<uint8_t>(group1_ | (extOut_ << 1) | (supply1_ << 2));
            Push(inputs, replies);
            return;
        }
        case '\\': {
            const uint8_t inCount = packet[1];
            extOut_ = packet[2] > 0 ? (packet[3] & 1u) : 0;
            Bytes reply{'\\', inCount};
            for (uint8_t i = 0; i < inCount; ++i) reply.push_back(i == 0 ? extOut_ | (group1_ << 1) : 0xFF);
            uint8_t sum = 0;
            for (uint8_t b : reply) sum = static_cast<uint8_t>(sum + b);
            reply.push_back(static_cast<uint8_t>(-sum));
            Push(reply, replies);
            break;
        }
        case 'V': {
            Bytes status(qtx50::kStatusReplyLength, 0);
            status[0] = 'V';
            Push(status, replies);
            return;
        }
        case 'Q': supply1_ = (packet[1] | packet[2]) != 0 ? 1 : 0; break;
        case 'R':
        case 'S':
        case 'U': break;
        default: return;
        }
        Push({'['}, replies);
    }

    ReplyQueue replies_;
    std::vector<Loss> losses_;
    uint8_t group1_ = 0;
    uint8_t extOut_ = 0;
    uint8_t supply1_ = 0;
};

// Ticks a new driver into its cycle with the extension in use.
void Start(HostedQtx50& d, Board& board) {
    ASSERT_EQ(kHwOk, d.ConfigExtIo(1, 1, false));
    for (int i = 0; i < 3; ++i) board.Tick(), board.HandleAllBut(0);
}

// Every '[' comes; the host handles each tick's replies `lag` ticks late,
// all along the wait: each waiting configuration ends on its own.
TEST(Qtx50LaggingHost, AWaitingConfigurationEndsOnItsOwnAcknowledgementWhileTheHostLagsAllAlong) {
    struct Case {
        const char* what;
        std::function<ThwError_t(TQtx50&)> configure;
        int stalledTicks;  // before the wait, the host handles nothing (beyond the marks' room)
        size_t lag;
    };
    const auto extension = [](TQtx50& d) { return d.ConfigExtIo(1, 1, true); };
    const auto supply = [](TQtx50& d) { return d.ConfigSupply(1, 5000, 0, true); };
    const Case cases[] = {
        {"extension, host in time (control)", extension, 0, 0},
        {"extension, host a tick behind", extension, 0, 1},
        {"extension, host three ticks behind", extension, 0, 3},
        {"extension, host stalled, then in time", extension, 40, 0},
        {"supply, host in time (control)", supply, 0, 0},
        {"supply, host three ticks behind (control)", supply, 0, 3},
        {"supply, host stalled, then in time", supply, 40, 0},
    };
    for (const Case& c : cases) {
        testsupport::ScopedSeam<uint32_t> shortWait(BoardWaitCapMs(), kShortWaitMs);
        HostedQtx50 d;
        Board board(d);
        Start(d, board);
        std::string ticks;
        for (int i = 0; i < c.stalledTicks; ++i) ticks += board.Tick() + "/";
        auto waiting = StartWaiting([&] { return c.configure(d); });
        ticks += board.TickWhile(waiting, c.lag);
        EXPECT_EQ(kHwOk, waiting.get()) << c.what << "; ticks " << ticks;
    }
}

// Later changes of the same kind (the window's) go out while the host has
// not handled the first packet's '[' yet: once, with its '[' lost, or at
// each tick. The first change's own '[' came: its wait succeeds.
TEST(Qtx50LaggingHost, AConfigurationWhoseOwnAcknowledgementCameSucceedsWhateverLaterOnesOfItsKindDo) {
    struct Case {
        const char* what;
        bool laterLost;
        bool eachTick;
    };
    const Case cases[] = {
        {"one later change, its '[' comes (control)", false, false},
        {"one later change, its '[' lost", true, false},
        {"a later change at each tick, every '[' comes", false, true},
    };
    for (const Case& c : cases) {
        testsupport::ScopedSeam<uint32_t> shortWait(BoardWaitCapMs(), kShortWaitMs);
        HostedQtx50 d;
        Board board(d);
        for (int i = 0; i < 2; ++i) board.Tick(), board.HandleAllBut(0);
        auto waiting = StartWaiting([&d] { return d.ConfigSupply(1, 5000, 0, true); });
        std::string ticks = board.Tick() + "/";
        ASSERT_EQ(kHwOk, d.ConfigSupply(2, 6000, 0, false));
        // The first '[' is queued already: the next one is the later packet's.
        if (c.laterLost) board.Lose('[', 1);
        int mv = 6000;
        ticks += board.TickWhile(waiting, 1, [&] {
            if (c.eachTick) {
                ASSERT_EQ(kHwOk, d.ConfigSupply(2, ++mv, 0, false));
            }
        });
        EXPECT_EQ(kHwOk, waiting.get()) << c.what << "; ticks " << ticks;
    }
}

TEST(Qtx50LaggingHost, AfterATimedOutConfigurationsLateAcknowledgementTheNextEndsOnItsOwn) {
    struct Case {
        const char* what;
        std::function<ThwError_t(TQtx50&)> next;
        bool nextLost;
    };
    const auto sameKind = [](TQtx50& d) { return d.ConfigSupply(2, 7000, 0, true); };
    const auto otherKind = [](TQtx50& d) { return d.ConfigDigitalGroup(1, 3300, true); };
    const Case cases[] = {
        {"same kind, answered (control)", sameKind, false},
        {"same kind, unanswered", sameKind, true},
        {"other kind, answered (control)", otherKind, false},
        {"other kind, unanswered", otherKind, true},
    };
    for (const Case& c : cases) {
        testsupport::ScopedSeam<uint32_t> shortWait(BoardWaitCapMs(), kShortWaitMs);
        HostedQtx50 d;
        Board board(d);
        for (int i = 0; i < 2; ++i) board.Tick(), board.HandleAllBut(0);
        auto first = StartWaiting([&d] { return d.ConfigSupply(1, 5000, 0, true); });
        std::string ticks = board.Tick() + "/";
        ASSERT_EQ(kHwNoReply, first.get()) << c.what << ": the host has handled nothing yet";
        // The first '[' is queued already: the next one is the new packet's.
        if (c.nextLost) board.Lose('[', 1);
        auto next = StartWaiting([&] { return c.next(d); });
        ticks += board.TickWhile(next, 0);
        EXPECT_EQ(c.nextLost ? kHwNoReply : kHwOk, next.get()) << c.what << "; ticks " << ticks;
    }
}

// A stimulus without a wait, then a fresh reading, while the host lags all
// along, or has handled nothing for many ticks before it asked and then
// catches up: the reading reflects the stimulus (the board loops outputs
// back, main and extension across).
TEST(Qtx50LaggingHost, AFreshReadingAfterAStimulusReflectsItWhileTheHostLags) {
    struct Case {
        const char* what;
        int group;  // the stimulus: bit 1 of this group
        int input;  // the reading
        int stalledTicks;
        size_t lag;
    };
    const Case cases[] = {
        {"main to main, host in time (control)", 1, 1, 0, 0},
        {"main to main, a tick behind", 1, 1, 0, 1},
        {"main to main, three ticks behind", 1, 1, 0, 3},
        {"main to main, stalled beyond the marks' room", 1, 1, 40, 0},
        {"extension to main, host in time (control)", 6, 2, 0, 0},
        {"extension to main, three ticks behind", 6, 2, 0, 3},
        {"extension to main, stalled beyond the marks' room", 6, 2, 40, 0},
        {"extension to extension, host in time (control)", 6, 21, 0, 0},
        {"extension to extension, three ticks behind", 6, 21, 0, 3},
        {"main to extension, host in time (control)", 1, 22, 0, 0},
        {"main to extension, three ticks behind", 1, 22, 0, 3},
        {"main to extension, stalled beyond the marks' room", 1, 22, 40, 0},
    };
    for (const Case& c : cases) {
        HostedQtx50 d;
        Board board(d);
        Start(d, board);
        std::string ticks;
        for (int i = 0; i < c.stalledTicks; ++i) ticks += board.Tick() + "/";
        ASSERT_EQ(kHwOk, d.SetDigital(c.group, 1, 1, 1, false));
        auto reading = StartWaiting([&] { return d.TestDigital(c.input, TSample::Fresh); });
        ticks += board.TickWhile(reading, c.lag);
        EXPECT_EQ(TReading::Of(1), reading.get()) << c.what << "; ticks " << ticks;
    }
}

// A configuration and the extension packet go out in one tick, the
// configuration first; one of their replies is lost. Or the link holds
// each tick's replies one or two ticks, out of the host's sight, so the
// host finds it drained while a '[' is still owed; the lost '[' is then
// counted from the tick before the configuration, whose '\' packet's '['
// comes first, with the status reply between the two. The configuration
// ends on its own '[' only, and a fresh reading after a stimulus reflects
// it (input 3 follows supply 1).
TEST(Qtx50LaggingHost, AConfigurationBesideTheExtensionPacketEndsOnItsOwnAcknowledgement) {
    struct Case {
        const char* what;
        char lost;  // the letter of the reply lost
        int nth;    // which of that letter's replies
        size_t lag;
        bool linkHolds;  // the link, not the host, holds the replies `lag` ticks
        ThwError_t result;
    };
    const Case cases[] = {
        {"nothing lost (control)", 0, 0, 0, false, kHwOk},
        {"the supply's '[' lost", '[', 1, 0, false, kHwNoReply},
        {"the extension inputs lost", '\\', 1, 0, false, kHwOk},
        {"the extension packet's '[' lost", '[', 2, 0, false, kHwOk},
        {"nothing lost, host a tick behind (control)", 0, 0, 1, false, kHwOk},
        {"the supply's '[' lost, host a tick behind", '[', 1, 1, false, kHwNoReply},
        {"the extension packet's '[' lost, host a tick behind", '[', 2, 1, false, kHwOk},
        {"link a tick late, nothing lost (control)", 0, 0, 1, true, kHwOk},
        {"link a tick late, the supply's '[' lost", '[', 2, 1, true, kHwNoReply},
        {"link a tick late, the extension packet's '[' lost", '[', 1, 1, true, kHwOk},
        {"link two ticks late, nothing lost (control)", 0, 0, 2, true, kHwOk},
        {"link two ticks late, the supply's '[' lost", '[', 2, 2, true, kHwNoReply},
        {"link two ticks late, the extension packet's '[' lost", '[', 1, 2, true, kHwOk},
    };
    for (const Case& c : cases) {
        testsupport::ScopedSeam<uint32_t> shortWait(BoardWaitCapMs(), kShortWaitMs);
        HostedQtx50 d;
        Board board(d);
        Start(d, board);
        board.LinkHolds(c.linkHolds);
        if (c.linkHolds)
            for (size_t i = 0; i < c.lag + 4; ++i) board.Tick(), board.HandleAllBut(c.lag);
        else
            ASSERT_EQ(kHwOk, d.ConfigExtIo(1, 1, false));
        if (c.lost != 0) board.Lose(c.lost, c.nth);
        if (c.linkHolds) board.Tick(), board.HandleAllBut(c.lag);
        auto waiting = StartWaiting([&d] { return d.ConfigSupply(1, 5000, 0, true); });
        std::string ticks = board.TickWhile(waiting, c.lag);
        EXPECT_EQ(c.result, waiting.get()) << c.what << "; ticks " << ticks;
        ASSERT_EQ(kHwOk, d.ConfigSupply(1, 0, 0, false));
        auto reading = StartWaiting([&d] { return d.TestDigital(3, TSample::Fresh); });
        ticks += "| " + board.TickWhile(reading, c.lag);
        EXPECT_EQ(TReading::Of(0), reading.get()) << c.what << "; ticks " << ticks;
    }
}

// The readings are forgotten (the link declared lost, a new extension
// layout) while replies to packets from before still wait for the host.
// Those say nothing of the board now: a reading of a recent reply has none
// until a packet after the loss was answered.
TEST(Qtx50LaggingHost, RepliesFromBeforeTheReadingsWereForgottenAreNoReadings) {
    struct Case {
        const char* what;
        std::function<void(TQtx50&)> forget;
        int input;
        int ticksAfter;  // answered and handled after the stale replies
        ThwError_t result;
    };
    const auto linkLost = [](TQtx50& d) { d.OnLinkLost(); };
    const auto newLayout = [](TQtx50& d) { ASSERT_EQ(kHwOk, d.ConfigExtIo(2, 1, false)); };
    const Case cases[] = {
        {"link lost, main input, stale replies only", linkLost, 1, 0, kHwNoReply},
        {"link lost, main input, a packet after answered (control)", linkLost, 1, 2, kHwOk},
        {"link lost, extension input, stale replies only", linkLost, 21, 0, kHwNoReply},
        {"link lost, extension input, a packet after answered (control)", linkLost, 21, 2, kHwOk},
        {"new layout, its new input, stale replies only", newLayout, 29, 0, kHwNoReply},
        {"new layout, its new input, a packet after answered (control)", newLayout, 29, 2, kHwOk},
    };
    for (const Case& c : cases) {
        testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), 20);
        HostedQtx50 d;
        Board board(d);
        Start(d, board);
        std::string ticks;
        for (int i = 0; i < 3; ++i) ticks += board.Tick() + "/";
        c.forget(d);
        board.HandleAllBut(0);
        for (int i = 0; i < c.ticksAfter; ++i) ticks += board.Tick() + "/", board.HandleAllBut(0);
        const TReading got = d.TestDigital(c.input, TSample::Recent);
        EXPECT_EQ(c.result, got.status) << c.what << "; ticks " << ticks;
    }
}

// A configuration without a wait, then a fresh reading: the reading
// reflects the configuration, also when the configuration went out after
// a poll of the inputs in its tick (it waited behind an earlier one's
// '[' the lagging host had not handled).
TEST(Qtx50LaggingHost, AFreshReadingAfterAConfigurationReflectsIt) {
    struct Case {
        const char* what;
        size_t lag;
    };
    const Case cases[] = {
        {"host in time (control)", 0},
        {"host a tick behind", 1},
    };
    for (const Case& c : cases) {
        HostedQtx50 d;
        Board board(d);
        for (int i = 0; i < 2; ++i) board.Tick(), board.HandleAllBut(0);
        ASSERT_EQ(kHwOk, d.ConfigDigitalGroup(1, 3300, false));
        std::string ticks = board.Tick() + "/";
        board.HandleAllBut(c.lag);
        ASSERT_EQ(kHwOk, d.ConfigSupply(1, 5000, 0, false));
        auto reading = StartWaiting([&d] { return d.TestDigital(3, TSample::Fresh); });
        ticks += board.TickWhile(reading, c.lag);
        EXPECT_EQ(TReading::Of(1), reading.get()) << c.what << "; ticks " << ticks;
    }
}

// The window changes the supply at each tick (a slider dragged) while a
// statement waits for another configuration: the board still gets it.
// (Pending packets go before the poll cycle, so the inputs are not polled
// while the window keeps changing.)
TEST(Qtx50LaggingHost, AnotherConfigurationGoesOutWhileTheWindowChangesTheSupplyAtEachTick) {
    struct Case {
        const char* what;
        std::function<ThwError_t(TQtx50&)> operation;
        bool windowEachTick;
        size_t lag;
    };
    const auto group = [](TQtx50& d) { return d.ConfigDigitalGroup(1, 3300, true); };
    const auto serial = [](TQtx50& d) { return d.ConfigSerial(1, 9600, 0, 0, 0, 1, 1, 0, 0, true); };
    const Case cases[] = {
        {"group voltage, window idle (control)", group, false, 0},
        {"group voltage, window at each tick", group, true, 0},
        {"group voltage, window at each tick, host a tick behind", group, true, 1},
        {"serial, window idle (control)", serial, false, 0},
        {"serial, window at each tick, host a tick behind", serial, true, 1},
    };
    for (const Case& c : cases) {
        testsupport::ScopedSeam<uint32_t> shortWait(BoardWaitCapMs(), kShortWaitMs);
        HostedQtx50 d;
        Board board(d);
        for (int i = 0; i < 2; ++i) board.Tick(), board.HandleAllBut(0);
        int mv = 5000;
        const auto window = [&] {
            if (c.windowEachTick) {
                ASSERT_EQ(kHwOk, d.ConfigSupply(1, ++mv, 0, false));
            }
        };
        window();
        auto waiting = StartWaiting([&] { return c.operation(d); });
        const std::string ticks = board.TickWhile(waiting, c.lag, window);
        EXPECT_EQ(kHwOk, waiting.get()) << c.what << "; ticks " << ticks;
    }
}

// Each kind's configuration, with or without its wait.
using Configure = std::function<ThwError_t(TQtx50&, bool wait)>;
const Configure kSupply = [](TQtx50& d, bool wait) { return d.ConfigSupply(1, 5000, 0, wait); };
const Configure kSerial = [](TQtx50& d, bool wait) { return d.ConfigSerial(1, 9600, 0, 0, 0, 1, 1, 0, 0, wait); };
const Configure kSwitches = [](TQtx50& d, bool wait) { return d.SetSupply(2, true, wait); };
const Configure kGroup = [](TQtx50& d, bool wait) { return d.ConfigDigitalGroup(1, 3300, wait); };
const Configure kExtension = [](TQtx50& d, bool wait) { return d.ConfigExtIo(1, 1, wait); };

// A waiting configuration's own '[' is lost; a later change of its kind,
// made without a wait, goes out after it and carries its value too: the
// wait succeeds on that packet's '[', and fails without it.
TEST(Qtx50LaggingHost, AConfigurationWhoseOwnAcknowledgementWasLostSucceedsOnALaterOneOfItsKind) {
    struct Case {
        const char* what;
        Configure configure;
        bool laterChange;
        size_t lag;
        ThwError_t result;
    };
    const Case cases[] = {
        {"supply, no later change (control)", kSupply, false, 0, kHwNoReply},
        {"supply, a later change", kSupply, true, 0, kHwOk},
        {"supply, a later change, host a tick behind", kSupply, true, 1, kHwOk},
        {"serial port, no later change (control)", kSerial, false, 1, kHwNoReply},
        {"serial port, a later change, host a tick behind", kSerial, true, 1, kHwOk},
        {"switches, a later change", kSwitches, true, 0, kHwOk},
        {"group voltage, no later change (control)", kGroup, false, 0, kHwNoReply},
        {"group voltage, a later change, host a tick behind", kGroup, true, 1, kHwOk},
    };
    for (const Case& c : cases) {
        testsupport::ScopedSeam<uint32_t> shortWait(BoardWaitCapMs(), kShortWaitMs);
        HostedQtx50 d;
        Board board(d);
        for (int i = 0; i < 2; ++i) board.Tick(), board.HandleAllBut(0);
        board.Lose('[', 1);
        auto waiting = StartWaiting([&] { return c.configure(d, true); });
        std::string ticks = board.Tick() + "/";
        if (c.laterChange) {
            ASSERT_EQ(kHwOk, c.configure(d, false));
        }
        ticks += board.TickWhile(waiting, c.lag);
        EXPECT_EQ(c.result, waiting.get()) << c.what << "; ticks " << ticks;
    }
}

// A statement waits for a configuration of one kind while the window
// changes other kinds, or the same one, at each tick without a wait: the
// waiting kind still goes out and its wait succeeds.
struct BusyCase {
    const char* what;
    Configure waiting;
    std::vector<Configure> busy;  // changed at each tick, without a wait
    size_t lag;
};

void ExpectGoesOutWhileBusy(const BusyCase& c) {
    testsupport::ScopedSeam<uint32_t> shortWait(BoardWaitCapMs(), kShortWaitMs);
    HostedQtx50 d;
    Board board(d);
    for (int i = 0; i < 2; ++i) board.Tick(), board.HandleAllBut(0);
    const auto window = [&] {
        for (const Configure& change : c.busy) ASSERT_EQ(kHwOk, change(d, false));
    };
    // The window is busy already when the statement asks.
    std::string ticks;
    for (int i = 0; i < 3; ++i) window(), ticks += board.Tick() + "/", board.HandleAllBut(c.lag);
    window();
    auto waiting = StartWaiting([&] { return c.waiting(d, true); });
    ticks += "|" + board.TickWhile(waiting, c.lag, window);
    EXPECT_EQ(kHwOk, waiting.get()) << c.what << "; ticks " << ticks;
}

TEST(Qtx50LaggingHost, AWaitingConfigurationGoesOutWhileAnotherKindOrItsOwnChangesAtEachTick) {
    const BusyCase cases[] = {
        {"switches, nothing busy (control)", kSwitches, {}, 0},
        {"switches, the supply busy (control)", kSwitches, {kSupply}, 0},
        {"switches, the serial port busy", kSwitches, {kSerial}, 0},
        {"switches, the serial port busy, host a tick behind", kSwitches, {kSerial}, 1},
        {"group voltage, the switches busy", kGroup, {kSwitches}, 0},
        {"group voltage, nothing busy, host a tick behind (control)", kGroup, {}, 1},
        {"group voltage, the extension busy", kGroup, {kExtension}, 0},
        {"serial port, the serial port busy, host a tick behind", kSerial, {kSerial}, 1},
        {"extension, the supply busy", kExtension, {kSupply}, 0},
        {"extension, the extension busy, host a tick behind", kExtension, {kExtension}, 1},
        {"supply, the group voltage busy", kSupply, {kGroup}, 0},
        {"switches, supply and serial port busy", kSwitches, {kSupply, kSerial}, 0},
        {"group voltage, supply and switches busy", kGroup, {kSupply, kSwitches}, 0},
        {"group voltage, supply and extension busy", kGroup, {kSupply, kExtension}, 0},
        {"group voltage, the extension busy, host a tick behind", kGroup, {kExtension}, 1},
        {"supply, the extension busy, host a tick behind", kSupply, {kExtension}, 1},
    };
    for (const BusyCase& c : cases) ExpectGoesOutWhileBusy(c);
}

// Ticks while `waiting` runs, the host `late` ticks behind; unlike
// TickWhile it never catches up, as behind a late link it cannot.
template <class Result>
std::string TickBehind(Board& board, std::future<Result>& waiting, size_t late) {
    std::string ticks;
    do {
        ticks += board.Tick() + "/";
        board.HandleAllBut(late);
    } while (waiting.wait_for(kPace) != std::future_status::ready);
    return ticks;
}

struct LateFromCase {
    const char* what;
    bool lateFromStart;  // else the link is fast until the first configuration
    size_t late;
    bool secondLost;  // the second configuration's '['
};

void ExpectLateFromEachReplyAnswersItsOwnPacket(const LateFromCase& c) {
    testsupport::ScopedSeam<uint32_t> shortWait(BoardWaitCapMs(), kShortWaitMs);
    HostedQtx50 d;
    Board board(d);
    Start(d, board);
    board.LinkHolds(c.lateFromStart);
    std::string ticks;
    for (int i = 0; i < 5; ++i) ticks += board.Tick() + "/", board.HandleAllBut(c.lateFromStart ? c.late : 0);
    board.LinkHolds(true);
    auto first = StartWaiting([&d] { return d.ConfigSupply(1, 5000, 0, true); });
    ticks += "|supply " + TickBehind(board, first, c.late);
    EXPECT_EQ(kHwOk, first.get()) << c.what << "; ticks " << ticks
                                  << ": the supply's own '[' came, but was taken for another packet's";

    ASSERT_EQ(kHwOk, d.SetDigital(1, 1, 1, 1, false));
    auto reading = StartWaiting([&d] { return d.TestDigital(1, TSample::Fresh); });
    ticks += "|input 1 " + TickBehind(board, reading, c.late);
    EXPECT_EQ(TReading::Of(1), reading.get())
        << c.what << "; ticks " << ticks << ": a fresh reading took a reply to a packet from before the stimulus";
    ASSERT_EQ(kHwOk, d.SetDigital(1, 1, 1, 0, false));
    reading = StartWaiting([&d] { return d.TestDigital(22, TSample::Fresh); });
    ticks += "|input 22 " + TickBehind(board, reading, c.late);
    EXPECT_EQ(TReading::Of(0), reading.get())
        << c.what << "; ticks " << ticks << ": a fresh reading took a reply to a packet from before the stimulus";

    // The replies queued were sent already: the board's next '[' is the group packet's.
    if (c.secondLost) board.Lose('[', 1);
    auto second = StartWaiting([&d] { return d.ConfigDigitalGroup(1, 3300, true); });
    ticks += "|group " + TickBehind(board, second, c.late);
    EXPECT_EQ(c.secondLost ? kHwNoReply : kHwOk, second.get())
        << c.what << "; ticks " << ticks << ": the group voltage ended on another packet's acknowledgement";
}

// The link holds each tick's replies one or two ticks, out of the host's
// sight, from the start or only from a waiting configuration on (it was
// fast before, so the configuration's '[' is the first late reply): the
// configuration ends on its own '[', a fresh reading after a stimulus
// reflects it (input 1 follows group 1 bit 1, input 22 the 'T' packet
// before its '\'), and a second configuration whose '[' is lost fails
// rather than succeed on the extension packet's.
TEST(Qtx50LaggingHost, BehindALinkLateFromTheStartOrFromAConfigurationOnEachReplyAnswersItsOwnPacket) {
    const LateFromCase cases[] = {
        {"late from the start, a tick, second answered (control)", true, 1, false},
        {"late from the start, a tick, second's '[' lost (control)", true, 1, true},
        {"late from the start, two ticks, second answered (control)", true, 2, false},
        {"late from the start, two ticks, second's '[' lost (control)", true, 2, true},
        {"late from the supply on, a tick, second answered", false, 1, false},
        {"late from the supply on, a tick, second's '[' lost", false, 1, true},
        {"late from the supply on, two ticks, second answered", false, 2, false},
        {"late from the supply on, two ticks, second's '[' lost", false, 2, true},
    };
    for (const LateFromCase& c : cases) ExpectLateFromEachReplyAnswersItsOwnPacket(c);
}

// A late link whose delay may vary: the host handles the replies of tick
// t once `behind(t)` later ticks went out. The board may fall silent, the
// replies then on the link lost with it.
class LateLink {
public:
    using Behind = std::function<size_t(int tick)>;
    LateLink(HostedQtx50& d, Board& board, Behind behind) : board_(board), behind_(std::move(behind)) {
        board_.LinkHolds(true);
        Start(d, board_);
    }
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) Step();
    }
    void Silence(int count) {
        for (int i = 0; i < count; ++i, ++tick_) ticks_ += board_.Tick() + "x/", board_.Drop();
    }
    template <class Result>
    void While(std::future<Result>& waiting) {
        do Step();
        while (waiting.wait_for(kPace) != std::future_status::ready);
    }
    void Note(const char* what) { ticks_ += what; }
    const std::string& ticks() const { return ticks_; }

private:
    void Step() {
        ticks_ += board_.Tick() + "/";
        board_.HandleAllBut(behind_(tick_++));
    }

    Board& board_;
    Behind behind_;
    int tick_ = 0;
    std::string ticks_;
};

const LateLink::Behind kATick = [](int) -> size_t { return 1; };
const LateLink::Behind kTwoTicks = [](int) -> size_t { return 2; };
const LateLink::Behind kOneOrTwoTicks = [](int tick) -> size_t { return tick % 2 == 0 ? 2 : 1; };

struct SilenceCase {
    const char* what;
    LateLink::Behind behind;
    int silentTicks;
    bool secondLost;  // the second configuration's '['
    // The first configuration, sent right after the silence: its '[' may
    // be its own or one the stalled board answered late.
    ThwError_t first;
};

void ExpectAfterSilenceEachReplyAnswersItsOwnPacket(const SilenceCase& c) {
    testsupport::ScopedSeam<uint32_t> shortWait(BoardWaitCapMs(), kShortWaitMs);
    HostedQtx50 d;
    Board board(d);
    LateLink link(d, board, c.behind);
    link.Ticks(6);
    link.Silence(c.silentTicks);
    link.Note("|supply ");
    auto first = StartWaiting([&d] { return d.ConfigSupply(1, 5000, 0, true); });
    link.While(first);
    EXPECT_EQ(c.first, first.get()) << c.what << "; ticks " << link.ticks()
                                    << ": the supply ended on another packet's acknowledgement";

    ASSERT_EQ(kHwOk, d.SetDigital(1, 1, 1, 1, false));
    link.Note("|input 1 ");
    auto reading = StartWaiting([&d] { return d.TestDigital(1, TSample::Fresh); });
    link.While(reading);
    EXPECT_EQ(TReading::Of(1), reading.get()) << c.what << "; ticks " << link.ticks()
                                              << ": a fresh reading took a reply to a packet from before the stimulus";

    // The replies queued were sent already: the board's next '[' is the group packet's.
    if (c.secondLost) board.Lose('[', 1);
    link.Note("|group ");
    auto second = StartWaiting([&d] { return d.ConfigDigitalGroup(1, 3300, true); });
    link.While(second);
    EXPECT_EQ(c.secondLost ? kHwNoReply : kHwOk, second.get())
        << c.what << "; ticks " << link.ticks() << ": the group voltage ended on another packet's acknowledgement";
}

// Behind a late link the board falls silent a few ticks and then answers
// again: a fresh reading after a stimulus reflects it, and a second
// configuration whose '[' is lost fails rather than succeed on another
// packet's. After the silence the replies answer packets older than a
// late link's delay: as a board that stalled and then answers its
// backlog would. The driver sends nothing until the link has been quiet
// a while, and then forgets what is still owed; the supply, gone out
// before, cannot tell its '[' from one of the backlog's, and fails.
TEST(Qtx50LaggingHost, BehindALateLinkAfterAShortSilenceEachReplyAnswersItsOwnPacket) {
    const SilenceCase cases[] = {
        {"a tick late, no silence, second answered (control)", kATick, 0, false, kHwOk},
        {"a tick late, no silence, second's '[' lost (control)", kATick, 0, true, kHwOk},
        {"two ticks late, no silence, second's '[' lost (control)", kTwoTicks, 0, true, kHwOk},
        {"one or two ticks late, no silence, second's '[' lost (control)", kOneOrTwoTicks, 0, true, kHwOk},
        {"a tick late, three silent ticks, second answered", kATick, 3, false, kHwNoReply},
        {"a tick late, three silent ticks, second's '[' lost", kATick, 3, true, kHwNoReply},
        {"two ticks late, three silent ticks, second's '[' lost", kTwoTicks, 3, true, kHwNoReply},
        {"one or two ticks late, three silent ticks, second's '[' lost", kOneOrTwoTicks, 3, true, kHwNoReply},
    };
    for (const SilenceCase& c : cases) ExpectAfterSilenceEachReplyAnswersItsOwnPacket(c);
}

struct FollowedCase {
    const char* what;
    LateLink::Behind behind;
    bool otherAfter;  // a supply configuration, without a wait, goes out after it
    bool lost;        // the waiting configuration's '['
};

void ExpectLostAcknowledgementFailsThoughAnotherFollows(const FollowedCase& c) {
    testsupport::ScopedSeam<uint32_t> shortWait(BoardWaitCapMs(), kShortWaitMs);
    HostedQtx50 d;
    Board board(d);
    LateLink link(d, board, c.behind);
    link.Ticks(6);
    // The supply went last round: the group packet goes out first.
    ASSERT_EQ(kHwOk, d.ConfigSupply(1, 5000, 0, false));
    link.Ticks(6);
    if (c.otherAfter) {
        ASSERT_EQ(kHwOk, d.ConfigSupply(1, 6000, 0, false));
    }
    if (c.lost) board.Lose('[', 1);
    link.Note("|group ");
    auto waiting = StartWaiting([&d] { return d.ConfigDigitalGroup(1, 3300, true); });
    link.While(waiting);
    EXPECT_EQ(c.lost ? kHwNoReply : kHwOk, waiting.get())
        << c.what << "; ticks " << link.ticks() << ": the group voltage ended on another packet's acknowledgement";
}

// Behind a late link a waiting configuration's packet goes out with
// another configuration's right after it, a status request between the
// two; its own '[' is lost: it fails rather than succeed on the other
// packet's '['.
TEST(Qtx50LaggingHost, BehindALateLinkAConfigurationWhoseAcknowledgementWasLostFailsThoughAnotherFollowsIt) {
    const FollowedCase cases[] = {
        {"a tick late, alone, its '[' lost (control)", kATick, false, true},
        {"a tick late, another after it, both answered (control)", kATick, true, false},
        {"a tick late, another after it, its '[' lost", kATick, true, true},
        {"two ticks late, alone, its '[' lost (control)", kTwoTicks, false, true},
        {"two ticks late, another after it, both answered (control)", kTwoTicks, true, false},
        {"two ticks late, another after it, its '[' lost", kTwoTicks, true, true},
        {"one or two ticks late, alone, its '[' lost (control)", kOneOrTwoTicks, false, true},
        {"one or two ticks late, another after it, both answered (control)", kOneOrTwoTicks, true, false},
        {"one or two ticks late, another after it, its '[' lost", kOneOrTwoTicks, true, true},
    };
    for (const FollowedCase& c : cases) ExpectLostAcknowledgementFailsThoughAnotherFollows(c);
}

}  // namespace
}  // namespace calvex::test
