#include "base/ReplyMatcher.h"

#include <algorithm>
#include <iterator>

namespace calvex {

void TReplyMatcher::Count(const TPending& p, int by) {
    const auto step = [by](size_t& tally) { tally = by > 0 ? tally + 1 : tally - 1; };
    step(carrying_[NumberOf(p.packet)]);
    if (!p.awaited) return;
    step(awaitedCarrying_[NumberOf(p.packet)]);
    step(awaited_);
}

void TReplyMatcher::PopFront() {
    Count(pending_.front(), -1);
    pending_.pop_front();
}

void TReplyMatcher::Framed(uint32_t index, uint32_t tick, TReplies replies) {
    framed_ = index + 1;
    if (replies == TReplies::Never) return;
    pending_.push_back({{index, tick}, replies == TReplies::Always});
    Count(pending_.back(), +1);
    while (awaited_ > kMostAwaiting || pending_.size() > kMostPending) PopFront();
}

std::deque<TReplyMatcher::TPending>::const_iterator TReplyMatcher::FirstFit(uint8_t number, TReplyKind kind) const {
    const bool plain = kind == TReplyKind::PlainAcknowledgement;
    return std::find_if(pending_.begin(), pending_.end(), [number, plain](const TPending& p) {
        return NumberOf(p.packet) == number && (p.awaited || plain);
    });
}

bool TReplyMatcher::Judge(uint8_t number, TReplyKind kind) {
    if (AnswersLastAgain(number, kind)) return true;
    const auto heldFrom = HeldFrom(number, kind);
    if (heldFrom) {
        // Those from the first refused with this number on were held back
        // and answer nothing; the ones before them were their packets' own.
        refused_.resize(*heldFrom);
        TakeRefused();
        return true;
    }
    // A reply that fits no packet tells nothing of the refused ones; one
    // carrying an owed number is the owed reply itself, come behind later
    // ones.
    if (FirstFit(number, kind) == pending_.end()) {
        owed_[number] = TOwed::None;
        return true;
    }
    if (WouldRefuse(number, kind)) {
        owed_[number] = TOwed::None;
        refused_.push_back({number, kind, FirstFit(number, kind)->packet.index});
        return false;
    }
    if (refused_.empty()) return true;
    // A reply of a number not owed, or more refused than a link holds back
    // at once: the refused replies were their packets' own.
    if (refused_.size() >= kMostRefused) owed_.fill(TOwed::None);
    TakeRefused();
    return true;
}

std::optional<size_t> TReplyMatcher::HeldFrom(uint8_t number, TReplyKind kind) const {
    if (ContinuesRefused(number, kind)) return std::nullopt;
    const auto first =
        std::find_if(refused_.cbegin(), refused_.cend(), [number](const TRefused& r) { return r.number == number; });
    if (first == refused_.cend()) return std::nullopt;
    return static_cast<size_t>(std::distance(refused_.cbegin(), first));
}

// A packet's report comes before its acknowledgement (a transfer's data,
// then its acknowledgement): an acknowledgement behind a refused report of
// its number, and no other, may be the same packet's second reply.
bool TReplyMatcher::ContinuesRefused(uint8_t number, TReplyKind kind) const {
    if (kind != TReplyKind::PlainAcknowledgement) return false;
    const auto carries = [number](TReplyKind k) {
        return [number, k](const TRefused& r) { return r.number == number && r.kind == k; };
    };
    return std::any_of(refused_.cbegin(), refused_.cend(), carries(TReplyKind::Report)) &&
           std::none_of(refused_.cbegin(), refused_.cend(), carries(TReplyKind::PlainAcknowledgement));
}

// A packet that may go unanswered owes only an acknowledgement, and only
// one that would answer such a packet: a board that leaves them be never
// sends one, so it loses nothing to the rule.
bool TReplyMatcher::WouldRefuse(uint8_t number, TReplyKind kind) const {
    if (ContinuesRefused(number, kind)) return true;
    if (owed_[number] == TOwed::None || refused_.size() >= kMostRefused) return false;
    const auto fit = FirstFit(number, kind);
    if (fit == pending_.end()) return false;
    return owed_[number] == TOwed::Reply || (kind == TReplyKind::PlainAcknowledgement && !fit->awaited);
}

void TReplyMatcher::TakeRefused() {
    for (const TRefused& refused : refused_) {
        const auto fitted = std::find_if(pending_.cbegin(), pending_.cend(),
                                         [&refused](const TPending& p) { return p.packet.index == refused.fitted; });
        if (fitted == pending_.cend()) continue;
        last_ = fitted->packet;
        lastAwaited_ = fitted->awaited;
        Answered(std::distance(pending_.cbegin(), fitted) + 1);
    }
    refused_.clear();
}

// A skipped packet's reply is owed until the next packet carrying its
// number is answered or skipped awaiting a reply: held back, it would have
// come just ahead of that one's reply. One left unanswered brings nothing
// round. While a told loss stands the packets skipped went unanswered in
// the silence it told, and owe nothing.
void TReplyMatcher::Answered(std::ptrdiff_t through) {
    for (; through > 1; --through) {
        TOwed& owed = owed_[NumberOf(pending_.front().packet)];
        if (lossStands_)
            owed = TOwed::None;
        else if (pending_.front().awaited)
            owed = TOwed::Reply;
        else if (owed == TOwed::None)
            owed = TOwed::Acknowledgement;
        PopFront();
    }
    owed_[NumberOf(pending_.front().packet)] = TOwed::None;
    PopFront();
}

TReplyMatcher::TMatch TReplyMatcher::Match(uint8_t number, uint32_t now, TReplyKind kind) {
    if (!Judge(number, kind)) return {};
    if (AnswersLastAgain(number, kind)) return {last_, false};
    const auto first = FirstFit(number, kind);
    if (first == pending_.end()) return {};
    // The packets up to the first fit, which it answers or leaves behind.
    const auto through = std::distance(pending_.cbegin(), first) + 1;
    size_t carryingThrough = 0;
    size_t awaitedThrough = 0;
    std::for_each_n(pending_.cbegin(), through, [&](const TPending& p) {
        if (p.awaited) ++awaitedThrough;
        if (NumberOf(p.packet) == number) ++carryingThrough;
    });
    // An earlier packet carrying the number may go unanswered, so the first
    // fit is the only awaited one through it that carries the number.
    const bool ambiguous = first->awaited && awaitedCarrying_[number] > 1;
    // Sure only where no later packet, even one that may go unanswered,
    // carries the number.
    const bool sure = carrying_[number] == carryingThrough;
    const size_t left = awaited_ - awaitedThrough;
    if (!Draining(left, ambiguous, now, now - first->packet.tick)) return {std::nullopt, true};
    last_ = first->packet;
    lastAwaited_ = first->awaited;
    Answered(through);
    // A match still judged may yet prove a reply lagging behind the board,
    // and one that is not sure may be an acknowledgement of a later packet
    // taken for an older one whose reply was lost.
    if (lossStands_ && !judging_ && sure && last_->index >= lostAt_) lossStands_ = false;
    return {last_, false};
}

bool TReplyMatcher::Draining(size_t left, bool ambiguous, uint32_t now, uint32_t age) {
    if (!judging_) {
        if (!ambiguous) {
            latency_ = age;
            return true;
        }
        judging_ = true;
        flatWindows_ = 0;
        previousLeast_.reset();
        StartWindow(left, now, age);
        return true;
    }
    windowLeast_ = std::min(windowLeast_, left);
    windowYoungest_ = std::min(windowYoungest_, age);
    if (++windowReplies_ < kWindowReplies) return true;
    if (previousLeast_) {
        const bool drained = *previousLeast_ >= windowLeast_ + kLeastChange;
        const bool grew = windowLeast_ >= *previousLeast_ + kLeastChange;
        const bool burst = now - windowTick_ < kLeastLevelWindowMs;
        const bool asLateAsTheLink = windowYoungest_ <= latency_ + kLatencySwingMs;
        flatWindows_ = drained || grew || burst || asLateAsTheLink ? 0 : flatWindows_ + 1;
        if (flatWindows_ >= kFlatWindows) return false;
    }
    previousLeast_ = windowLeast_;
    // The next window is judged while the number is still ambiguous.
    judging_ = ambiguous;
    StartWindow(left, now, age);
    return true;
}

void TReplyMatcher::StartWindow(size_t left, uint32_t now, uint32_t age) {
    windowReplies_ = 1;
    windowLeast_ = left;
    windowTick_ = now;
    windowYoungest_ = age;
}

bool TReplyMatcher::AnswersLastAgain(uint8_t number, TReplyKind kind) const {
    return last_ && NumberOf(*last_) == number && (lastAwaited_ || kind == TReplyKind::PlainAcknowledgement);
}

bool TReplyMatcher::Fits(uint8_t number, TReplyKind kind) const {
    if (AnswersLastAgain(number, kind)) return true;
    if (!HeldFrom(number, kind) && WouldRefuse(number, kind)) return false;
    return FirstFit(number, kind) != pending_.end();
}

// An acknowledgement after a loss cannot tell a packet that may have gone
// unanswered before it from a later one: only those framed from now on may
// take it.
void TReplyMatcher::Lost(uint32_t framed) {
    std::erase_if(pending_, [this](const TPending& p) {
        if (!p.awaited) Count(p, -1);
        return !p.awaited;
    });
    lossStands_ = true;
    lostAt_ = framed;
    last_.reset();
    // What the refused replies were, and what was owed, is lost with the
    // link: the refused ones answer none.
    refused_.clear();
    owed_.fill(TOwed::None);
}

bool TReplyMatcher::Resynchronise() {
    const uint32_t keptFrom = framed_ >= kNumbers ? framed_ - (kNumbers - 1) : 0;
    while (!pending_.empty() && pending_.front().packet.index < keptFrom) PopFront();
    judging_ = false;
    flatWindows_ = 0;
    const bool told = lossStands_;
    Lost(framed_);
    return !told;
}

}  // namespace calvex
