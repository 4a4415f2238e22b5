/*
 * Yields integers upward from start by step. Start is read once per walk, but end and step are
 * read at every GetNextInt call. current_ keeps the last value handed out, and exhausted_ latches
 * once a step leaves the 32-bit range.
 */
#include "values/ValueRange.h"

#include <limits>

namespace calvex {

TValueRange::TValueRange(ExpressionPtr start, ExpressionPtr end, ExpressionPtr step)
    : start_(std::move(start)), end_(std::move(end)), step_(std::move(step)) {}

bool TValueRange::GetFirstInt(int32_t& out) {
    current_ = start_->GetIntValue(kNoIndex);
    exhausted_ = false;
    out = current_;
    return true;
}

bool TValueRange::GetNextInt(int32_t& out) {
    if (exhausted_) return false;
    // Adding in 64 bits makes overflow visible: current 2147483647 plus step 1 gives 2147483648,
    // which ends the walk.
    const int64_t next = int64_t{current_} + step_->GetIntValue(kNoIndex);
    if (next > std::numeric_limits<int32_t>::max() || next < std::numeric_limits<int32_t>::min()) {
        exhausted_ = true;
        return false;
    }
    current_ = static_cast<int32_t>(next);
    out = current_;
    // The new value is written to out even when it passes the end and false is returned.
    return current_ <= end_->GetIntValue(kNoIndex);
}

bool TValueRange::Advances() { return step_->GetIntValue(kNoIndex) > 0; }

bool TValueRange::GetLastInt(int32_t& out) {
    out = end_->GetIntValue(kNoIndex);
    return true;
}

}  // namespace calvex
