// The QTX50's acknowledgements after the board fell silent for less than
// the acknowledgement time-out and answered again: the packets handed out
// in the silence are never answered, and the '[' of a later change is its
// own, neither taken for one of those nor lent to it by a later packet.
// The test plays the scheduler (one batch of polls a tick) and the board.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "Qtx50Host.h"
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

// A waiting change goes out while the board is silent, and is dropped.
// After the silence the '[' of later packets answer either it (a board
// that stalled and answers its backlog) or packets after it: none is taken
// for its own, and it fails. Without a silence its '[' comes at once.
TEST(Qtx50Silence, AChangeDroppedInTheSilenceFailsThoughAcknowledgementsFollow) {
    struct Case {
        const char* what;
        int silentTicks;  // from the tick the change goes out
        ThwError_t result;
    };
    const Case cases[] = {
        {"no silence (control)", 0, kHwOk},
        {"three silent ticks", 3, kHwNoReply},
        {"six silent ticks", 6, kHwNoReply},
    };
    for (const Case& c : cases) {
        TQtx50 d(nullptr, nullptr);
        Board board(d);
        d.ConfigExtIo(0, 1, false);
        for (int i = 0; i < 4; ++i) board.Tick(false);
        auto waiting = StartWaiting([&d] { return d.ConfigDigitalGroup(1, 3300, true); });
        std::string ticks;
        for (int i = 0; i < c.silentTicks; ++i) ticks += board.Tick(true) + "/";
        for (int i = 0; i < 12; ++i) ticks += board.Tick(false) + "/";
        EXPECT_EQ(c.result, waiting.get())
            << c.what << "; ticks " << ticks << ": the change took a '[' from after the silence for its own";
    }
}

}  // namespace
}  // namespace calvex::test
