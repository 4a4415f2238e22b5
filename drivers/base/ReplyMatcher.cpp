#include "base/ReplyMatcher.h"

#include <algorithm>

namespace calvex {

void TReplyMatcher::Framed(uint32_t index, uint32_t tick, bool awaitsReply) {
    framed_ = index + 1;
    if (!awaitsReply) return;
    awaiting_.push_back({index, tick});
    if (awaiting_.size() > kMostAwaiting) awaiting_.pop_front();
}

TReplyMatcher::TMatch TReplyMatcher::Match(uint8_t number) {
    if (last_ && NumberOf(*last_) == number) return {last_, false};
    const auto carries = [number](const TPacket& p) { return NumberOf(p) == number; };
    const auto first = std::find_if(awaiting_.begin(), awaiting_.end(), carries);
    if (first == awaiting_.end()) return {};
    if (!catchingUp_ && std::find_if(std::next(first), awaiting_.end(), carries) != awaiting_.end()) CatchUp(framed_);
    if (catchingUp_ && !CaughtUpTo(first->index)) return {std::nullopt, true};
    last_ = *first;
    awaiting_.erase(awaiting_.begin(), std::next(first));
    return {last_, false};
}

// From `index` on the numbers differ: the backlog is answered. Each time
// the board reaches the packets framed when it was last checked, the ones
// framed since must be fewer than before: a backlog drains, while replies
// that lag a multiple of 256 behind the board do not (the first span may
// hold a silence or the burst itself, so it is not judged).
bool TReplyMatcher::CaughtUpTo(uint32_t index) {
    if (framed_ - index <= kNumbers) {
        catchingUp_ = false;
        return true;
    }
    if (index < checkAt_) return true;
    const uint32_t span = framed_ - checkAt_;
    if (checkSpan_ && span >= *checkSpan_) return false;
    checkSpan_ = span;
    checkAt_ = framed_;
    return true;
}

bool TReplyMatcher::Fits(uint8_t number) const {
    if (last_ && NumberOf(*last_) == number) return true;
    return std::any_of(awaiting_.begin(), awaiting_.end(),
                       [number](const TPacket& p) { return NumberOf(p) == number; });
}

void TReplyMatcher::CatchUp(uint32_t framed) {
    catchingUp_ = true;
    checkAt_ = framed;
    checkSpan_.reset();
}

void TReplyMatcher::Lost(uint32_t framed) {
    CatchUp(framed);
    last_.reset();
}

void TReplyMatcher::Resynchronise() {
    const uint32_t keptFrom = framed_ >= kNumbers ? framed_ - (kNumbers - 1) : 0;
    while (!awaiting_.empty() && awaiting_.front().index < keptFrom) awaiting_.pop_front();
    Lost(framed_);
}

}  // namespace calvex
