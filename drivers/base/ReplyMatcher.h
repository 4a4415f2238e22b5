// TReplyMatcher: which packet a reply answers. The board answers in order
// and a reply carries the low byte of its packet's index, so a reply
// answers the first packet awaiting one, from the last one answered on,
// that carries its number: a late reply is never taken for one to a later
// packet. Only packets the board answers await a reply (a card answers no
// output), so any number of unanswered packets between two replies leaves
// the next reply matched.
//
// Some packets may be answered or not (a lettered board's outputs and
// reset: one board acknowledges them, another leaves them be). They await
// no reply, so however many of them go out, a board that leaves them be
// has the next reply matched. A board that answers them does so with a
// plain acknowledgement, in order: a report (a poll's, a reading's) is
// never taken for the answer to one. A plain acknowledgement answers the
// first packet from the last one answered on that carries its number,
// awaited or not. Only a run of 256 or more such packets can give its
// number to an awaited packet after it as well; of the two the earlier is
// taken, as the board answers in order, and a wrong choice only dates the
// board older than it is until its next reply. An acknowledgement taken
// for one of them is never ambiguous in the sense below.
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
// replies level with a flood of packets behind a late link is not judged,
// nor are replies that answer packets no older than the link's latency
// showed before the number grew ambiguous). Only then does it resynchronise:
// of the packets framed so far only the last 255, whose numbers differ,
// await a reply, which is safe because no backlog comes; until then an old
// reply is never taken for a newer packet.
//
// A reply that skips a packet leaves that packet's reply owed: it may have
// been lost, or the link may hold it back and hand it over just ahead of
// the reply to the next packet the board answers carrying its number,
// where it would fit. A packet that may go unanswered owes only an
// acknowledgement that would answer such a packet, which a board that
// leaves them be never sends. A number stays owed until the next packet
// carrying it is answered, or skipped awaiting a reply, until the owed
// reply itself comes (behind later ones, fitting nothing), or until a
// loss is told; packets skipped while a told loss stands owe nothing.
// A reply carrying an owed number answers no packet: it is refused and
// listed, as are the owed ones after it (several held back together), and
// an acknowledgement behind a refused report of its number (a packet's
// second reply). The replies after them tell what they were: one that
// repeats a refused number shows that one and those after it held back,
// and they answer nothing; one of a number not owed, or more refused in a
// row than a link holds back at once, shows them their packets' own, and
// each answers the packet it fitted (more than that frees every owed
// number). A refused reply's values are never applied: a good board loses
// a few replies' time, never a reading.
//
// A loss (told by the driver, or found by a resynchronisation) stands until
// a reply surely answers a packet framed after it (its number fits no other
// packet): a resynchronisation before then is the same loss, not a new one. Not locked: the driver calls it under
// its sequence lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace calvex {

class TReplyMatcher {
public:
    static constexpr uint32_t kNumbers = 256;

    // Whether the board answers a packet.
    enum class TReplies {
        Always,
        Maybe,  // answered with a plain acknowledgement or not at all
        Never,
    };
    // What a reply is: a report answers only a packet that awaits one.
    enum class TReplyKind { Report, PlainAcknowledgement };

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

    // Packet `index` was framed at `tick`; `replies` tells whether the
    // board answers it.
    void Framed(uint32_t index, uint32_t tick, TReplies replies);
    // A reply of `kind` carrying `number`, come at tick `now`: the packet it
    // answers, taken as the last one answered. A reply to that one again
    // answers it again.
    TMatch Match(uint8_t number, uint32_t now, TReplyKind kind);
    // True when a reply of `kind` carrying `number` answers some packet.
    bool Fits(uint8_t number, TReplyKind kind) const;
    // The loss is told while `framed` packets were framed.
    void Lost(uint32_t framed);
    // After an ambiguous match: of the packets framed so far only the last
    // 255 keep awaiting a reply. True when this is a loss not told yet.
    bool Resynchronise();
    const std::optional<TPacket>& LastAnswered() const { return last_; }

private:
    struct TPending {
        TPacket packet;
        bool awaited = true;  // false: it may go unanswered
    };
    static uint8_t NumberOf(const TPacket& packet) { return static_cast<uint8_t>(packet.index); }
    // Counts the pending packet in or out of the tallies below.
    void Count(const TPending& p, int by);
    void PopFront();
    // Drops the pending packets through `through` (counted from the
    // front), the last answered; the awaited ones before it were skipped.
    void Answered(std::ptrdiff_t through);
    // The first pending packet a reply of `kind` carrying `number` answers.
    std::deque<TPending>::const_iterator FirstFit(uint8_t number, TReplyKind kind) const;
    // A reply to the last answered packet again; a report is none to a
    // packet that may go unanswered.
    bool AnswersLastAgain(uint8_t number, TReplyKind kind) const;
    // Judges the window of replies taken while the number was ambiguous;
    // `left` packets still await a reply after this one, and the packet
    // taken was framed `age` ms ago. False when the awaiting packets
    // neither shrank (a backlog draining) nor grew (the host framing faster
    // than the board answers) over the last windows, and the packets taken
    // were older than the link's latency allows.
    bool Draining(size_t left, bool ambiguous, uint32_t now, uint32_t age);
    void StartWindow(size_t left, uint32_t now, uint32_t age);
    // Bounds the packets kept for a board that never answers. The bound is
    // wide: a stalled board may send its backlog of minutes of polls, and a
    // packet dropped here would leave its reply fitting a later one. Those
    // that may go unanswered are bounded apart, as widely, for any run of
    // outputs a script queues between two replies.
    static constexpr size_t kMostAwaiting = 64 * kNumbers;
    static constexpr size_t kMostPending = 64 * kNumbers;
    // Matched replies in a judged window, and the change in the packets
    // awaiting a reply from one window to the next that tells a draining or
    // a growing backlog (about one a reply) from replies that lag the board
    // (none). The host frames its polls a tick's worth at a time and the
    // replies come in the same bursts, so within a level run the awaiting
    // packets swing by a tick's polls: windows are compared by the fewest
    // awaiting in each, which the swing leaves alone. A window may hold the
    // turn from growing to draining, so only a run of level windows tells
    // replies that lag.
    static constexpr uint32_t kWindowReplies = 9;
    static constexpr size_t kLeastChange = (kWindowReplies - 1) / 2;
    static constexpr int kFlatWindows = 2;
    // A window whose replies came faster than this is a burst (a flood of
    // packets answered behind a late link, a board's input buffer) and is
    // not judged level: lagging replies come as the host's polls go out.
    static constexpr uint32_t kLeastLevelWindowMs = 80;
    // Behind a late link a flood of 256 packets or more framed within its
    // latency makes the number fit two awaiting packets, while the replies
    // come level as the polls go out: the packets they answer are as old as
    // the replies' before the flood. Replies that lag 256 packets answer
    // packets older by the time those took to frame. A level window counts
    // only where even its youngest packet taken is older than the latency
    // the last unambiguous reply showed by more than this swing (a loaded
    // host handling a burst late, a poll written behind queued commands).
    static constexpr uint32_t kLatencySwingMs = 200;

    // Framed after the last answered one, oldest first, and how many of them await a reply.
    std::deque<TPending> pending_;
    size_t awaited_ = 0;
    // Pending packets per number, and those of them awaiting a reply: a
    // backlog of thousands is matched reply by reply without a scan of it.
    std::array<size_t, kNumbers> carrying_{};
    std::array<size_t, kNumbers> awaitedCarrying_{};
    // Numbers whose packet a later reply skipped, owed until the next
    // packet carrying the number is answered or skipped (a packet that may
    // go unanswered owes only an acknowledgement), and the replies refused
    // as perhaps held back, in the order they came: each one's number and
    // kind, and the packet it fitted.
    enum class TOwed : uint8_t { None, Reply, Acknowledgement };
    std::array<TOwed, kNumbers> owed_{};
    struct TRefused {
        uint8_t number;
        TReplyKind kind;
        uint32_t fitted;
    };
    std::vector<TRefused> refused_;
    // More refused in a row than a link holds back at once: the owed
    // replies were lost.
    static constexpr size_t kMostRefused = 8;
    // Whether a reply of `kind` carrying `number` is refused as perhaps
    // held back, judging the refused ones before it; false when refused.
    bool Judge(uint8_t number, TReplyKind kind);
    // The first refused reply a reply of `kind` carrying `number` repeats
    // the number of: that one and those after it were held back.
    std::optional<size_t> HeldFrom(uint8_t number, TReplyKind kind) const;
    // Whether the reply may be the second reply of a refused one's packet.
    bool ContinuesRefused(uint8_t number, TReplyKind kind) const;
    // Whether a reply that repeats no refused number is refused.
    bool WouldRefuse(uint8_t number, TReplyKind kind) const;
    // The refused replies were their packets' own: each answers the packet
    // it fitted.
    void TakeRefused();
    std::optional<TPacket> last_;
    bool lastAwaited_ = true;
    uint32_t framed_ = 0;
    // The window being judged: replies matched in it, the fewest packets awaiting in it.
    bool judging_ = false;
    uint32_t windowReplies_ = 0;
    size_t windowLeast_ = 0;
    std::optional<size_t> previousLeast_;  // the window before's least
    uint32_t windowTick_ = 0;
    uint32_t windowYoungest_ = 0;  // the youngest packet taken in it, by its age
    int flatWindows_ = 0;          // level windows in a row
    // How long ago the packet the last unambiguous reply answered was framed.
    uint32_t latency_ = 0;
    // A loss stands until a packet framed from `lostAt_` on is answered.
    bool lossStands_ = false;
    uint32_t lostAt_ = 0;
};

}  // namespace calvex
