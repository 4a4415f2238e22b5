// The board answers in order, but the host may handle its replies late: a
// reply handled after the next tick's packets went out is still the
// earlier packet's. A waiting configuration ends on its own acknowledgement
// whether the host handles each tick's replies before the next tick (the
// control rows) or one tick behind. The test plays the scheduler (a tick
// takes packets until the poll hands out nothing) and the board.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Qtx50Host.h"

namespace calvex::test {
namespace {

Bytes InputReply() {
    Bytes inputs(25, 0);
    inputs[0] = 'T';
    return inputs;
}

// The reply to '\' without extension inputs.
const Bytes kExtensionReply = {'\\', 0, static_cast<uint8_t>(-'\\')};
const Bytes kAck = {'['};

Bytes StatusReply() {
    Bytes status(qtx50::kStatusReplyLength, 0);
    status[0] = 'V';
    return status;
}

// What the board sends back for a packet of `letter`, in order.
std::vector<Bytes> RepliesTo(char letter) {
    switch (letter) {
    case '\\': return {kExtensionReply, kAck};
    case 'T': return {InputReply()};
    case 'Q': return {kAck};
    case 'V': return {StatusReply()};
    default: return {};
    }
}

class Board {
public:
    explicit Board(HostedQtx50& d) : replies_(d) {}
    // One tick; the replies of its packets join the board's queue, except
    // those of the first packet of `own` once `ownAnswered` is false.
    std::string Tick(char own, bool ownAnswered) {
        return replies_.Tick([&](const Bytes& packet) {
            const char letter = static_cast<char>(packet[0]);
            if (letter == own && !ownSent_) {
                ownSent_ = true;
                if (!ownAnswered) return std::vector<Bytes>{};
            }
            return RepliesTo(letter);
        });
    }
    // The host handles the replies of all ticks but the last `behind`.
    void Handle(size_t behind) { replies_.HandleAllBut(behind); }
    // The replies not handled yet are lost on the way.
    void Drop() { replies_.Drop(); }
    bool OwnSent() const { return ownSent_; }

private:
    ReplyQueue replies_;
    bool ownSent_ = false;
};

// Once the host handled every reply, the waiting configuration ends on its
// own acknowledgement, or fails without it.
void ExpectOwnResult(Board& board, std::future<ThwError_t>& waiting, bool ownAnswered, const std::string& context,
                     const char* otherTaken) {
    board.Handle(0);
    EXPECT_EQ(ownAnswered ? kHwOk : kHwNoReply, waiting.get())
        << context << (ownAnswered ? "" : std::string(": the configuration ") + otherTaken);
}

TEST(Qtx50LateReplies, AWaitingConfigurationEndsOnItsOwnAcknowledgementHoweverLateTheHostIs) {
    struct Case {
        const char* what;
        char own;  // the waiting configuration's packet
        std::function<ThwError_t(TQtx50&)> configure;
        bool late;  // the host handles each tick's replies only after the next tick went out
        bool ownAnswered;
    };
    const auto extension = [](TQtx50& d) { return d.ConfigExtIo(0, 1, true); };
    const auto supply = [](TQtx50& d) { return d.ConfigSupply(1, 5000, 0, true); };
    const Case cases[] = {
        {"extension, in time, answered (control)", '\\', extension, false, true},
        {"extension, in time, unanswered (control)", '\\', extension, false, false},
        {"extension, late, answered", '\\', extension, true, true},
        {"extension, late, unanswered", '\\', extension, true, false},
        {"supply, in time, answered (control)", 'Q', supply, false, true},
        {"supply, in time, unanswered (control)", 'Q', supply, false, false},
        {"supply, late, answered", 'Q', supply, true, true},
        {"supply, late, unanswered", 'Q', supply, true, false},
    };
    for (const Case& c : cases) {
        HostedQtx50 d;
        Board board(d);
        // The extension is in use: each cycle sends an extension packet too.
        ASSERT_EQ(kHwOk, d.ConfigExtIo(0, 1, false));
        const size_t behind = c.late ? 1 : 0;
        std::string ticks;
        for (int i = 0; i < 3; ++i) {
            ticks += (i > 0 ? "/" : "") + board.Tick(0, true);
            board.Handle(behind);
        }
        // The configuration marks its packet, then waits for the board.
        auto waiting = StartWaiting([&] { return c.configure(d); });
        while (!board.OwnSent()) {
            ticks += "/" + board.Tick(c.own, c.ownAnswered);
            board.Handle(behind);
        }
        ExpectOwnResult(board, waiting, c.ownAnswered, std::string(c.what) + "; ticks " + ticks,
                        "took an earlier packet's acknowledgement for its own");
    }
}

// A board's '[' may reach the host late as a whole: the configuration
// waits its whole second for it, and fails once the second ran out.
TEST(Qtx50LateReplies, AConfigurationWaitsItsWholeSecondForItsAcknowledgement) {
    struct Case {
        const char* what;
        int lateMs;  // from the tick that sent its packet to the host handling the replies
        ThwError_t result;
    };
    const Case cases[] = {
        {"acknowledged 700 ms late", 700, kHwOk},
        {"acknowledged 1300 ms late (control)", 1300, kHwNoReply},
    };
    for (const Case& c : cases) {
        HostedQtx50 d;
        Board board(d);
        auto waiting = StartWaiting([&] { return d.ConfigSupply(1, 5000, 0, true); });
        std::string ticks;
        while (!board.OwnSent()) ticks += "/" + board.Tick('Q', true);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.lateMs));
        board.Handle(0);
        EXPECT_EQ(c.result, waiting.get()) << c.what << "; ticks " << ticks;
    }
}

// The verdict's check waits as long as the loss watch would before it named
// a silent board, eleven polls of 100 ms: a board that answers within that
// time is not named lost by the verdict either. The wait may only run
// longer on a loaded host, never shorter.
TEST(Qtx50LateReplies, TheVerdictWaitsTheWholeLossBoundForASilentBoard) {
    constexpr auto kLossBound = std::chrono::milliseconds(1100);
    constexpr auto kTickSlack = std::chrono::milliseconds(20);
    HostedQtx50 d;
    Board board(d);
    ASSERT_EQ(kHwOk, d.SetDigital(1, 1, 4, 5, false));
    const std::string ticks = board.Tick(0, true);
    board.Handle(0);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(d.ConfirmAnswered()) << "a board silent since the stimulus was taken for answering; ticks " << ticks;
    EXPECT_GE(std::chrono::steady_clock::now() - began, kLossBound - kTickSlack)
        << "the verdict named the board lost before the loss bound ran out";
}

// Replies the board sent before the link was declared lost may still reach
// the host after it returned: they answer packets handed out before the
// loss, not the configuration marked after it. When they never come, the
// configuration's '[' cannot be told from one of theirs coming late: it
// fails rather than succeed on a '[' that may not be its own.
TEST(Qtx50LateReplies, AReplyFromBeforeALostLinkIsNotTakenForALaterConfiguration) {
    struct Case {
        const char* what;
        bool staleReplies;  // the replies to the packets before the loss come after it
        bool ownAnswered;
        ThwError_t result;
    };
    const Case cases[] = {
        {"no stale replies, answered", false, true, kHwNoReply},
        {"no stale replies, unanswered (control)", false, false, kHwNoReply},
        {"stale replies, answered", true, true, kHwOk},
        {"stale replies, unanswered", true, false, kHwNoReply},
    };
    for (const Case& c : cases) {
        HostedQtx50 d;
        Board board(d);
        ASSERT_EQ(kHwOk, d.ConfigExtIo(0, 1, false));
        std::string ticks = board.Tick(0, true);
        ticks += "/" + board.Tick(0, true);
        d.OnLinkLost();
        if (!c.staleReplies) board.Drop();
        auto waiting = StartWaiting([&d] { return d.ConfigSupply(1, 5000, 0, true); });
        while (!board.OwnSent()) ticks += "/" + board.Tick('Q', c.ownAnswered);
        board.Handle(0);
        EXPECT_EQ(c.result, waiting.get())
            << c.what << "; ticks " << ticks << ": the configuration took a reply from before the loss for its own";
    }
}

}  // namespace
}  // namespace calvex::test
