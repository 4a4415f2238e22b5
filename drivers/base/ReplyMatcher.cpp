#include "base/ReplyMatcher.h"

#include <algorithm>
#include <iterator>

namespace calvex {

void TReplyMatcher::Framed(uint32_t index, uint32_t tick, bool awaitsReply) {
    framed_ = index + 1;
    if (!awaitsReply) return;
    awaiting_.push_back({index, tick});
    if (awaiting_.size() > kMostAwaiting) awaiting_.pop_front();
}

TReplyMatcher::TMatch TReplyMatcher::Match(uint8_t number, uint32_t now) {
    if (last_ && NumberOf(*last_) == number) return {last_, false};
    const auto carries = [number](const TPacket& p) { return NumberOf(p) == number; };
    const auto first = std::find_if(awaiting_.begin(), awaiting_.end(), carries);
    if (first == awaiting_.end()) return {};
    const bool ambiguous = std::find_if(std::next(first), awaiting_.end(), carries) != awaiting_.end();
    const auto left = static_cast<size_t>(std::distance(first, awaiting_.end()) - 1);
    if (!Draining(left, ambiguous, now)) return {std::nullopt, true};
    last_ = *first;
    awaiting_.erase(awaiting_.begin(), std::next(first));
    // A match still judged may yet prove a reply lagging behind the board.
    if (lossStands_ && !judging_ && last_->index >= lostAt_) lossStands_ = false;
    return {last_, false};
}

bool TReplyMatcher::Draining(size_t left, bool ambiguous, uint32_t now) {
    if (!judging_) {
        if (!ambiguous) return true;
        judging_ = true;
        flatWindows_ = 0;
        StartWindow(left, now);
        return true;
    }
    if (++windowReplies_ < kWindowReplies) return true;
    const bool drained = windowStart_ >= left + kLeastChange;
    const bool grew = left >= windowStart_ + kLeastChange;
    const bool burst = now - windowTick_ < kLeastLevelWindowMs;
    flatWindows_ = drained || grew || burst ? 0 : flatWindows_ + 1;
    if (flatWindows_ >= kFlatWindows) return false;
    // The next window is judged while the number is still ambiguous.
    judging_ = ambiguous;
    StartWindow(left, now);
    return true;
}

void TReplyMatcher::StartWindow(size_t left, uint32_t now) {
    windowReplies_ = 1;
    windowStart_ = left;
    windowTick_ = now;
}

bool TReplyMatcher::Fits(uint8_t number) const {
    if (last_ && NumberOf(*last_) == number) return true;
    return std::any_of(awaiting_.begin(), awaiting_.end(),
                       [number](const TPacket& p) { return NumberOf(p) == number; });
}

void TReplyMatcher::Lost(uint32_t framed) {
    lossStands_ = true;
    lostAt_ = framed;
    last_.reset();
}

bool TReplyMatcher::Resynchronise() {
    const uint32_t keptFrom = framed_ >= kNumbers ? framed_ - (kNumbers - 1) : 0;
    while (!awaiting_.empty() && awaiting_.front().index < keptFrom) awaiting_.pop_front();
    judging_ = false;
    flatWindows_ = 0;
    const bool told = lossStands_;
    Lost(framed_);
    return !told;
}

}  // namespace calvex
