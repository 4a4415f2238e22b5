// TReplyMatcher: which packet a reply answers. The board answers in order
// and a reply carries the low byte of its packet's index, so a reply
// answers the first packet awaiting one, from the last one answered on,
// that carries its number: a late reply is never taken for one to a later
// packet. Only packets the board answers await a reply (a card answers no
// output), so any number of unanswered packets between two replies leaves
// the next reply matched.
//
// Where the number fits more than one awaiting packet, 256 or more replies
// are missing: held back (a late link, a stalled board's backlog, a host
// that frames faster than the board answers) or lost. Held ones come in
// order, so the first fitting packet is taken; while they drain, the
// packets still awaiting a reply shrink from one reply to the next, and
// while the host outruns the board they grow. Replies lost while the board
// answered on (or packets it never took) leave each new reply a multiple
// of 256 packets behind the first fit, one new packet framed for each
// reply, so the awaiting packets stay level as the polls go out: over short
// windows of matched replies the matcher judges which it is (a burst of
// replies level with a flood of packets behind a late link is not judged). Only then does it resynchronise:
// of the packets framed so far only the last 255, whose numbers differ,
// await a reply, which is safe because no backlog comes; until then an old
// reply is never taken for a newer packet.
//
// A loss (told by the driver, or found by a resynchronisation) stands until
// a reply answers a packet framed after it: a resynchronisation before then
// is the same loss, not a new one. Not locked: the driver calls it under
// its sequence lock.
#pragma once

#include <cstddef>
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
        // The reply lags the first fit by replies that will not come: the
        // caller resynchronises and matches it again.
        bool ambiguous = false;
    };

    // Packet `index` was framed at `tick`; `awaitsReply` when the board
    // answers it.
    void Framed(uint32_t index, uint32_t tick, bool awaitsReply);
    // A reply carrying `number`, come at tick `now`: the packet it answers,
    // taken as the last one answered. A reply to that one again answers it
    // again.
    TMatch Match(uint8_t number, uint32_t now);
    // True when a reply carrying `number` answers some packet.
    bool Fits(uint8_t number) const;
    // The loss is told while `framed` packets were framed.
    void Lost(uint32_t framed);
    // After an ambiguous match: of the packets framed so far only the last
    // 255 keep awaiting a reply. True when this is a loss not told yet.
    bool Resynchronise();
    const std::optional<TPacket>& LastAnswered() const { return last_; }

private:
    static uint8_t NumberOf(const TPacket& packet) { return static_cast<uint8_t>(packet.index); }
    // Judges the window of replies taken while the number was ambiguous;
    // `left` packets still await a reply after this one. False when the
    // awaiting packets neither shrank (a backlog draining) nor grew (the
    // host framing faster than the board answers) over the last windows.
    bool Draining(size_t left, bool ambiguous, uint32_t now);
    void StartWindow(size_t left, uint32_t now);
    // Bounds the packets kept for a board that never answers: more than
    // this many unanswered ones have long been told as a loss.
    static constexpr size_t kMostAwaiting = 4 * kNumbers;
    // Matched replies in a judged window, and the change in the packets
    // awaiting a reply over it that tells a draining or a growing backlog
    // (about one a reply) from replies that lag the board (none). A window
    // may hold the turn from growing to draining, so only a run of level
    // windows tells replies that lag.
    static constexpr uint32_t kWindowReplies = 9;
    static constexpr size_t kLeastChange = (kWindowReplies - 1) / 2;
    static constexpr int kFlatWindows = 2;
    // A window whose replies came faster than this is a burst (a flood of
    // packets answered behind a late link, a board's input buffer) and is
    // not judged level: lagging replies come as the host's polls go out.
    static constexpr uint32_t kLeastLevelWindowMs = 80;

    std::deque<TPacket> awaiting_;  // framed after the last answered one, oldest first
    std::optional<TPacket> last_;
    uint32_t framed_ = 0;
    // The window being judged: replies matched in it, packets awaiting at its start.
    bool judging_ = false;
    uint32_t windowReplies_ = 0;
    size_t windowStart_ = 0;
    uint32_t windowTick_ = 0;
    int flatWindows_ = 0;  // level windows in a row
    // A loss stands until a packet framed from `lostAt_` on is answered.
    bool lossStands_ = false;
    uint32_t lostAt_ = 0;
};

}  // namespace calvex
