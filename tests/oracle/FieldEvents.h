// What happened in a serial-field run, in the order it happened: the
// packets the unit behind the board's UART heard (and whether it answered),
// the packets the engine's packet handler took in (told by
// `TPacketHandler::RxHook` on the driver's receive thread) and the gates the
// test opened. The test lets the script read a field once the engine has
// taken in every answer the unit sent, and judges by this order, not by time.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "Recorder.h"
#include "ScopedSeam.h"
#include "SimBoard.h"
#include "base/PacketHandler.h"

namespace calvex::test {

class FieldEvents {
public:
    enum class Kind { Heard, Taken, Opened, Ended };
    struct Event {
        Kind kind;
        qtxsim::Bytes bytes;    // Heard: what the unit heard
        bool answered = false;  // Heard: the unit answered it
    };

    // Forgets what came before a run.
    void Begin() {
        ended_.store(false);
        events_.Take();
    }
    // The run is over: every wait ends.
    void End() {
        ended_.store(true);
        events_.Add({Kind::Ended, {}});
    }
    bool Ended() const { return ended_.load(); }
    void Heard(qtxsim::Bytes bytes, bool answered) { events_.Add({Kind::Heard, std::move(bytes), answered}); }
    void Opened() { events_.Add({Kind::Opened, {}}); }

    // Returns once the unit has heard `count` packets and the engine has
    // taken in as many packets as the unit sent answers, or the run ended;
    // `ms` only guards against a hang.
    void WaitForAnswersTaken(size_t count, int ms) {
        events_.WaitUntil(
            [count](const std::vector<Event>& items) {
                size_t heard = 0, answers = 0, taken = 0;
                for (const Event& e : items) {
                    if (e.kind == Kind::Ended) return true;
                    heard += e.kind == Kind::Heard;
                    answers += e.kind == Kind::Heard && e.answered;
                    taken += e.kind == Kind::Taken;
                }
                return heard >= count && taken >= answers;
            },
            ms);
    }
    std::vector<Event> Items() const { return events_.Items(); }

private:
    std::atomic<bool> ended_{false};
    testsupport::Recorder<Event> events_;
    // Set last, put back first: no receive thread calls into a recorder
    // that is gone.
    testsupport::ScopedSeam<TPacketHandler::TRxHook> seam_{TPacketHandler::RxHook(),
                                                           [this](const TPacketHandler&, std::span<const uint8_t>) {
                                                               events_.Add({Kind::Taken, {}});
                                                           }};
};

}  // namespace calvex::test
