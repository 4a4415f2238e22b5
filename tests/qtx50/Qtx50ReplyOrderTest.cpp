// Replies without an identity, handled by a host that may lag any number of
// ticks behind the board, with single replies lost on the way: a waiting
// configuration ends on its own '[' only, and a fresh reading takes a reply
// to a packet sent after it asked. Each input reply carries the number of
// its 'T' packet (the board's count) in inputs 9 to 20, and input 1 set
// when the packet was sent after the reading asked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Qtx50Host.h"
#include "ScopedSeam.h"

namespace calvex::test {
namespace {

class Board {
public:
    explicit Board(HostedQtx50& d) : replies_(d) {}
    // The next packet of `letter` goes unacknowledged.
    void LoseAckOf(char letter) { loseAckOf_ = letter; }
    // The 'T' packets from now on are fresh (input 1 set in their replies);
    // `lost`: their replies are lost.
    void FreshFromNow(bool lost) {
        freshAfter_ = inputs_;
        loseFresh_ = lost;
    }
    // The reply to the next 'T' packet is lost.
    void LoseNextInputs() { loseInputs_ = true; }
    // One scheduler tick; the replies queue up for the host. Returns the
    // letters handed out.
    std::string Tick() {
        return replies_.Tick([this](const Bytes& packet) { return Answer(static_cast<char>(packet[0])); });
    }
    // The host handles every reply that came.
    void HandleAll() { HandleAllBut(0); }
    // The host handles the replies of all ticks but the last `behind`.
    void HandleAllBut(size_t behind) { replies_.HandleAllBut(behind); }
    int InputsSent() const { return inputs_; }

private:
    std::vector<Bytes> Answer(char letter) {
        const bool ackLost = letter == loseAckOf_;
        if (ackLost) loseAckOf_ = 0;
        std::vector<Bytes> replies;
        switch (letter) {
        case 'T': {
            Bytes inputs(25, 0);
            inputs[0] = 'T';
            ++inputs_;
            if (std::exchange(loseInputs_, false) || (loseFresh_ && inputs_ > freshAfter_)) return replies;
            inputs[1] = inputs_ > freshAfter_ ? 1 : 0;
            inputs[2] = static_cast<uint8_t>(inputs_ & 0xFF);
            inputs[3] = static_cast<uint8_t>((inputs_ >> 8) & 0x0F);
            replies.push_back(inputs);
            return replies;
        }
        case 'V':
            replies.push_back(Bytes(qtx50::kStatusReplyLength, 0));
            replies.back()[0] = 'V';
            return replies;
        case '\\': replies.push_back({'\\', 0, static_cast<uint8_t>(-'\\')}); break;
        case 'Q':
        case 'R':
        case 'S':
        case 'U': break;
        default: return replies;
        }
        if (!ackLost) replies.push_back({'['});
        return replies;
    }

    ReplyQueue replies_;
    char loseAckOf_ = 0;
    bool loseInputs_ = false;
    int freshAfter_ = 1 << 16;
    bool loseFresh_ = false;
    int inputs_ = 0;
};

// The 'T' packet whose reply the last reading took.
int InputsNumber(const TQtx50& d) {
    int number = 0;
    for (int bit = 0; bit < 12; ++bit)
        if (d.LastDigital(bit + 9)) number |= 1 << bit;
    return number;
}

// Two configurations are marked for one tick; one '[' is lost. The second
// waits for the next tick, so that the two '[' cannot be mixed up.
TEST(Qtx50ReplyOrder, TwoConfigurationsInOneTickEachEndOnItsOwnAcknowledgement) {
    struct Case {
        const char* what;
        bool ownIsSupply;  // the supply ('Q', sent first) waits, else the switches ('U')
        char lost;         // whose '[' is lost
    };
    const Case cases[] = {
        {"supply waits, nothing lost (control)", true, 0},
        {"supply waits, its own '[' lost", true, 'Q'},
        {"switches wait, nothing lost (control)", false, 0},
        {"switches wait, the supply's '[' lost", false, 'Q'},
    };
    for (const Case& c : cases) {
        HostedQtx50 d;
        Board board(d);
        for (int i = 0; i < 2; ++i) board.Tick(), board.HandleAll();
        if (c.ownIsSupply)
            ASSERT_EQ(kHwOk, d.SetSupply(1, true, false));
        else
            ASSERT_EQ(kHwOk, d.ConfigSupply(1, 5000, 0, false));
        auto waiting =
            StartWaiting([&] { return c.ownIsSupply ? d.ConfigSupply(1, 5000, 0, true) : d.SetSupply(1, true, true); });
        board.LoseAckOf(c.lost);
        std::string ticks;
        for (int i = 0; i < 3; ++i) {
            ticks += (i > 0 ? "/" : "") + board.Tick();
            board.HandleAll();
        }
        const char own = c.ownIsSupply ? 'Q' : 'U';
        EXPECT_EQ(c.lost == own ? kHwNoReply : kHwOk, waiting.get()) << c.what << "; tick " << ticks;
    }
}

// A configuration timed out while the host lagged more than the time-out
// behind: its '[' still comes, and is no later configuration's.
TEST(Qtx50ReplyOrder, AnAcknowledgementHandledAfterItsWaitTimedOutIsNoLaterConfigurations) {
    struct Case {
        const char* what;
        bool laterAnswered;
    };
    const Case cases[] = {
        {"later configuration answered (control)", true},
        {"later configuration unanswered", false},
    };
    for (const Case& c : cases) {
        HostedQtx50 d;
        Board board(d);
        for (int i = 0; i < 2; ++i) board.Tick(), board.HandleAll();
        std::string ticks;
        {
            testsupport::ScopedSeam<uint32_t> shortWait(BoardWaitCapMs(), 300);
            auto first = StartWaiting([&d] { return d.ConfigSupply(1, 5000, 0, true); });
            ticks = board.Tick();
            ASSERT_EQ(kHwNoReply, first.get()) << "the host has not handled the first '[' yet";
        }
        auto later = StartWaiting([&d] { return d.ConfigDigitalGroup(1, 3300, true); });
        if (!c.laterAnswered) board.LoseAckOf('R');
        ticks += "/" + board.Tick();
        board.HandleAll();
        EXPECT_EQ(c.laterAnswered ? kHwOk : kHwNoReply, later.get())
            << c.what << "; ticks " << ticks << ": the later configuration took the first one's '['";
    }
}

// A fresh reading while the host lags: the reply it takes answers a 'T'
// packet sent after it asked, however long the lag, and whether or not a
// configuration timed out in it. With the fresh replies lost, none is.
TEST(Qtx50ReplyOrder, AFreshReadingTakesNoReplyToAPacketSentBeforeItAsked) {
    struct Case {
        const char* what;
        int lagTicks;                // ticks whose replies the host has not handled when the reading asks
        bool configurationTimedOut;  // a waiting configuration timed out within the lag
        bool freshLost;
    };
    const Case cases[] = {
        {"short lag (control)", 10, false, false},
        {"short lag, fresh replies lost", 10, false, true},
        {"lag of more replies than the driver keeps, fresh replies lost", 140, false, true},
        {"short lag, a configuration timed out in it, fresh replies lost", 10, true, true},
    };
    for (const Case& c : cases) {
        HostedQtx50 d;
        Board board(d);
        for (int i = 0; i < 2; ++i) board.Tick(), board.HandleAll();
        for (int i = 0; i < c.lagTicks; ++i) board.Tick();
        if (c.configurationTimedOut) {
            testsupport::ScopedSeam<uint32_t> shortWait(BoardWaitCapMs(), 300);
            auto config = StartWaiting([&d] { return d.ConfigSupply(1, 5000, 0, true); });
            board.Tick();
            ASSERT_EQ(kHwNoReply, config.get());
        }
        board.FreshFromNow(c.freshLost);
        const int sentBefore = board.InputsSent();
        auto reading = StartWaiting([&d] { return d.TestDigital(1, TSample::Fresh); });
        std::string ticks;
        // A driver far ahead of its host holds its packets, a tick's quiet
        // poll and more, until the host catches up.
        for (int quiet = 0; board.InputsSent() == sentBefore;) {
            const std::string letters = board.Tick();
            ticks += letters + "/";
            quiet = letters == "-" ? quiet + 1 : 0;
            if (quiet > 1) board.HandleAll();
        }
        board.HandleAll();
        const TReading got = reading.get();
        EXPECT_EQ(c.freshLost ? TReading::Failed(kHwNoReply) : TReading::Of(1), got)
            << c.what << "; ticks " << ticks << ": the reading took the reply to an input packet sent before it asked";
    }
}

// A host that lags four ticks behind all along, and one input reply lost:
// the replies that come after it are fresh, and a fresh reading takes one.
TEST(Qtx50ReplyOrder, AFreshReadingAfterALostInputReplyTakesALaterOneWhileTheHostLags) {
    struct Case {
        const char* what;
        bool inputReplyLost;
    };
    const Case cases[] = {
        {"nothing lost (control)", false},
        {"one input reply lost", true},
    };
    for (const Case& c : cases) {
        HostedQtx50 d;
        Board board(d);
        for (int i = 0; i < 2; ++i) board.Tick(), board.HandleAll();
        const int sentBefore = board.InputsSent();
        auto reading = StartWaiting([&d] { return d.TestDigital(1, TSample::Fresh); });
        std::string ticks;
        for (int i = 0; i < 12; ++i) {
            // Once the lag holds an input reply at each tick.
            if (i == 6 && c.inputReplyLost) board.LoseNextInputs();
            ticks += board.Tick() + "/";
            board.HandleAllBut(4);
        }
        board.HandleAll();
        const TReading got = reading.get();
        ASSERT_EQ(kHwOk, got.status) << c.what << "; ticks " << ticks << ": fresh replies came, the reading took none";
        EXPECT_GT(InputsNumber(d), sentBefore) << c.what;
    }
}

// A host that keeps up, and one input reply lost: its mark, doubtful once
// a tick found the link drained, stays for a late link's sake, and the next
// cycle's status reply drops it; so the reading takes the reply to the
// first input packet sent after it asked, not a cycle later.
TEST(Qtx50ReplyOrder, AFreshReadingAfterALostInputReplyTakesTheNextOneWhileTheHostKeepsUp) {
    struct Case {
        const char* what;
        bool inputReplyLost;
    };
    const Case cases[] = {
        {"nothing lost (control)", false},
        {"one input reply lost", true},
    };
    for (const Case& c : cases) {
        HostedQtx50 d;
        Board board(d);
        const auto tickUntilInputs = [&](int sent) {
            std::string ticks;
            while (board.InputsSent() < sent) ticks += board.Tick() + "/", board.HandleAll();
            return ticks;
        };
        if (c.inputReplyLost) board.LoseNextInputs();
        std::string ticks = tickUntilInputs(board.InputsSent() + 1);
        for (int i = 0; i < 2; ++i) ticks += board.Tick() + "/", board.HandleAll();
        board.FreshFromNow(false);
        auto reading = StartWaiting([&d] { return d.TestDigital(1, TSample::Fresh); });
        ticks += tickUntilInputs(board.InputsSent() + 1);
        board.HandleAll();
        EXPECT_EQ(TReading::Of(1), reading.get())
            << c.what << "; ticks " << ticks << ": the first fresh input reply came, the reading took none";
    }
}

}  // namespace
}  // namespace calvex::test
