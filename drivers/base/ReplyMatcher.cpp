#include "base/ReplyMatcher.h"

#include <algorithm>
#include <iterator>

namespace calvex {

void TReplyMatcher::Framed(uint32_t index, uint32_t tick, TReplies replies) {
    framed_ = index + 1;
    if (replies == TReplies::Never) return;
    const bool awaited = replies == TReplies::Always;
    pending_.push_back({{index, tick}, awaited});
    if (awaited) ++awaited_;
    while (awaited_ > kMostAwaiting || pending_.size() > kMostPending) {
        if (pending_.front().awaited) --awaited_;
        pending_.pop_front();
    }
}

std::deque<TReplyMatcher::TPending>::const_iterator TReplyMatcher::FirstFit(uint8_t number, TReplyKind kind) const {
    const bool plain = kind == TReplyKind::PlainAcknowledgement;
    return std::find_if(pending_.begin(), pending_.end(), [number, plain](const TPending& p) {
        return NumberOf(p.packet) == number && (p.awaited || plain);
    });
}

TReplyMatcher::TMatch TReplyMatcher::Match(uint8_t number, uint32_t now, TReplyKind kind) {
    if (AnswersLastAgain(number, kind)) return {last_, false};
    const auto first = FirstFit(number, kind);
    if (first == pending_.end()) return {};
    const auto carrying = [number](const TPending& p) { return NumberOf(p.packet) == number; };
    const auto awaitedCarrying = [&carrying](const TPending& p) { return p.awaited && carrying(p); };
    const bool ambiguous =
        first->awaited && std::find_if(std::next(first), pending_.cend(), awaitedCarrying) != pending_.cend();
    // Sure only where no later packet, even one that may go unanswered,
    // carries the number.
    const bool sure = std::find_if(std::next(first), pending_.cend(), carrying) == pending_.cend();
    const auto left = static_cast<size_t>(
        std::count_if(std::next(first), pending_.cend(), [](const TPending& p) { return p.awaited; }));
    if (!Draining(left, ambiguous, now)) return {std::nullopt, true};
    last_ = first->packet;
    lastAwaited_ = first->awaited;
    const auto past = std::next(pending_.begin(), std::distance(pending_.cbegin(), first) + 1);
    awaited_ -= static_cast<size_t>(std::count_if(pending_.begin(), past, [](const TPending& p) { return p.awaited; }));
    pending_.erase(pending_.begin(), past);
    // A match still judged may yet prove a reply lagging behind the board,
    // and one that is not sure may be an acknowledgement of a later packet
    // taken for an older one whose reply was lost.
    if (lossStands_ && !judging_ && sure && last_->index >= lostAt_) lossStands_ = false;
    return {last_, false};
}

bool TReplyMatcher::Draining(size_t left, bool ambiguous, uint32_t now) {
    if (!judging_) {
        if (!ambiguous) return true;
        judging_ = true;
        flatWindows_ = 0;
        previousLeast_.reset();
        StartWindow(left, now);
        return true;
    }
    windowLeast_ = std::min(windowLeast_, left);
    if (++windowReplies_ < kWindowReplies) return true;
    if (previousLeast_) {
        const bool drained = *previousLeast_ >= windowLeast_ + kLeastChange;
        const bool grew = windowLeast_ >= *previousLeast_ + kLeastChange;
        const bool burst = now - windowTick_ < kLeastLevelWindowMs;
        flatWindows_ = drained || grew || burst ? 0 : flatWindows_ + 1;
        if (flatWindows_ >= kFlatWindows) return false;
    }
    previousLeast_ = windowLeast_;
    // The next window is judged while the number is still ambiguous.
    judging_ = ambiguous;
    StartWindow(left, now);
    return true;
}

void TReplyMatcher::StartWindow(size_t left, uint32_t now) {
    windowReplies_ = 1;
    windowLeast_ = left;
    windowTick_ = now;
}

bool TReplyMatcher::AnswersLastAgain(uint8_t number, TReplyKind kind) const {
    return last_ && NumberOf(*last_) == number && (lastAwaited_ || kind == TReplyKind::PlainAcknowledgement);
}

bool TReplyMatcher::Fits(uint8_t number, TReplyKind kind) const {
    if (AnswersLastAgain(number, kind)) return true;
    return FirstFit(number, kind) != pending_.end();
}

// An acknowledgement after a loss cannot tell a packet that may have gone
// unanswered before it from a later one: only those framed from now on may
// take it.
void TReplyMatcher::Lost(uint32_t framed) {
    std::erase_if(pending_, [](const TPending& p) { return !p.awaited; });
    lossStands_ = true;
    lostAt_ = framed;
    last_.reset();
}

bool TReplyMatcher::Resynchronise() {
    const uint32_t keptFrom = framed_ >= kNumbers ? framed_ - (kNumbers - 1) : 0;
    while (!pending_.empty() && pending_.front().packet.index < keptFrom) {
        if (pending_.front().awaited) --awaited_;
        pending_.pop_front();
    }
    judging_ = false;
    flatWindows_ = 0;
    const bool told = lossStands_;
    Lost(framed_);
    return !told;
}

}  // namespace calvex
