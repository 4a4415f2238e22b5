// TCommandAnswers: what a reply carried for the command whose wait it ended
// (an I2C transfer's result, an SPI transfer's data). The receive thread
// hands it over while it decodes the reply (Carry); it becomes the
// command's answer only when that same reply ends the command's wait
// (Ended). A reply to another packet with the same number, a reply the
// matcher refused, or the answer to a transfer sent before the run is
// never taken for it. Locked by itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace calvex {

template <int kSlots>
class TCommandAnswers {
public:
    using TBytes = std::vector<uint8_t>;

    // The command of `slot` went out: it has no answer yet.
    void Armed(int slot) {
        std::lock_guard<std::mutex> g(lock_);
        slots_[slot] = {TState::Armed, std::nullopt};
    }
    // A run starts: no answer from before it is one of its own, nor is a
    // later reply to a command sent before it.
    void Forget() {
        std::lock_guard<std::mutex> g(lock_);
        slots_ = {};
    }
    // Receive thread: the reply in hand carries `count` bytes for a
    // command of `slot`.
    void Carry(int slot, const uint8_t* bytes, size_t count) {
        carriedSlot_ = slot;
        carried_.assign(bytes, bytes + count);
    }
    // Receive thread: the reply in hand ended the wait of `slot`'s command,
    // whose waiter has not woken yet.
    void Ended(int slot) {
        std::lock_guard<std::mutex> g(lock_);
        TSlot& s = slots_[slot];
        if (s.state != TState::Armed) return;
        s.state = TState::Ended;
        if (carriedSlot_ == slot) s.answer = carried_;
    }
    // Receive thread: the reply in hand answers the packet whose reply
    // ended `slot`'s wait (its data behind a plain acknowledgement). The
    // first data that came stays; none is taken after a wait that ran out,
    // nor once the run forgot the command.
    void AnsweredAgain(int slot) {
        std::lock_guard<std::mutex> g(lock_);
        TSlot& s = slots_[slot];
        if (s.state == TState::Ended && carriedSlot_ == slot && !s.answer) s.answer = carried_;
    }
    // Receive thread: the reply is handled; what it carried goes with it.
    void ReplyHandled() { carriedSlot_.reset(); }
    // What the reply that ended `slot`'s last wait carried; none while it
    // waits, when that reply carried nothing, or after Forget.
    std::optional<TBytes> Answer(int slot) const {
        std::lock_guard<std::mutex> g(lock_);
        return slots_[slot].answer;
    }

private:
    enum class TState { Forgotten, Armed, Ended };
    struct TSlot {
        TState state = TState::Forgotten;
        std::optional<TBytes> answer;
    };
    mutable std::mutex lock_;
    std::array<TSlot, kSlots> slots_{};
    // Receive thread only.
    std::optional<int> carriedSlot_;
    TBytes carried_;
};

}  // namespace calvex
