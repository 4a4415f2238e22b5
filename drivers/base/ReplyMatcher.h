// TReplyMatcher: which packet a reply answers. The board answers in order
// and a reply carries the low byte of its packet's index, so a reply
// answers the first packet awaiting one, from the last one answered on,
// that carries its number: a late reply is never taken for one to a later
// packet. Only packets the board answers await a reply (a card answers no
// output), so any number of unanswered packets between two replies leaves
// the next reply matched.
//
// Where the number fits more than one awaiting packet, 256 or more of
// their replies are missing, held back (a late link, a stalled board's
// backlog) or lost. Held ones come in order, so the matcher takes the first
// fitting packet while the backlog drains. When it does not drain, the
// replies were lost while the board answered on and each reply lags a
// multiple of 256 packets: the match is ambiguous, and the driver
// resynchronises: of the packets framed so far only the last 255, whose
// numbers differ, await a reply, and the loss is told. After a told loss
// the backlog is taken the same way. Not locked: the driver calls it under
// its sequence lock.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace calvex {

class TReplyMatcher {
public:
    static constexpr uint32_t kNumbers = 256;

    struct TPacket {
        uint32_t index = 0;  // counted from the driver's first packet
        uint32_t tick = 0;   // when it was framed
    };
    struct TMatch {
        std::optional<TPacket> answered;  // none: the reply answers no packet
        bool ambiguous = false;
    };

    // Packet `index` was framed at `tick`; `awaitsReply` when the board
    // answers it.
    void Framed(uint32_t index, uint32_t tick, bool awaitsReply);
    // A reply carrying `number`: the packet it answers, taken as the last
    // one answered. A reply to that one again answers it again.
    TMatch Match(uint8_t number);
    // True when a reply carrying `number` answers some packet.
    bool Fits(uint8_t number) const;
    // The loss is told while `framed` packets were framed: the board's
    // backlog comes in order.
    void Lost(uint32_t framed);
    // An ambiguous match: of the packets framed so far only the last 255
    // keep awaiting a reply, and the loss is told.
    void Resynchronise();
    const std::optional<TPacket>& LastAnswered() const { return last_; }

private:
    static uint8_t NumberOf(const TPacket& packet) { return static_cast<uint8_t>(packet.index); }
    // The board answers a backlog of the packets before `framed` and more.
    void CatchUp(uint32_t framed);
    // Catching up, a reply answers packet `index`: false when the backlog
    // does not drain, so the reply may lag a multiple of 256 packets.
    bool CaughtUpTo(uint32_t index);
    // Bounds the packets kept for a board that never answers: more than
    // this many unanswered ones have long been told as a loss.
    static constexpr size_t kMostAwaiting = 4 * kNumbers;

    std::deque<TPacket> awaiting_;  // framed after the last answered one, oldest first
    std::optional<TPacket> last_;
    uint32_t framed_ = 0;
    // The board answers a backlog in order: the first fitting packet is its
    // answer until the numbers from there on differ; `checkAt_` is where
    // the drain is next checked, `checkSpan_` the packets framed between
    // the last two checks.
    bool catchingUp_ = false;
    uint32_t checkAt_ = 0;
    std::optional<uint32_t> checkSpan_;
};

}  // namespace calvex
