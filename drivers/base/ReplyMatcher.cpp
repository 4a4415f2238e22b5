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

void TReplyMatcher::Judge(uint8_t number) {
    if (!refused_) return;
    const TRefused refused = *refused_;
    refused_.reset();
    if (number == refused.number) return;
    // The refused reply was the fitted packet's own, which it answered;
    // the owed replies were lost.
    owed_.fill(false);
    const auto fitted = std::find_if(pending_.cbegin(), pending_.cend(),
                                     [&refused](const TPending& p) { return p.packet.index == refused.fitted; });
    if (fitted == pending_.cend()) return;
    last_ = fitted->packet;
    lastAwaited_ = fitted->awaited;
    Answered(std::distance(pending_.cbegin(), fitted) + 1);
}

void TReplyMatcher::Answered(std::ptrdiff_t through) {
    for (; through > 1; --through) {
        if (pending_.front().awaited) owed_[NumberOf(pending_.front().packet)] = true;
        PopFront();
    }
    PopFront();
}

TReplyMatcher::TMatch TReplyMatcher::Match(uint8_t number, uint32_t now, TReplyKind kind) {
    Judge(number);
    if (AnswersLastAgain(number, kind)) return {last_, false};
    const auto first = FirstFit(number, kind);
    if (first == pending_.end()) return {};
    if (owed_[number]) {
        owed_[number] = false;
        refused_ = TRefused{number, first->packet.index};
        return {};
    }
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
    return !Refuses(number) && FirstFit(number, kind) != pending_.end();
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
