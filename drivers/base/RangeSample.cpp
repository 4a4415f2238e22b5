// The copy a range's bits are read from.
#include "base/RangeSample.h"

#include "base/ExtensionBytes.h"

namespace calvex {

TReading TRangeSample::Read(TInputs inputs, int32_t bit, TSample sample, const TAwait& await,
                            const std::function<TBytes()>& current) {
    if (sample == TSample::Along) {
        if (const std::optional<TBytes> kept = Kept(inputs)) return BitOf(*kept, bit);
    } else if (sample != TSample::AtHand) {
        Begin(sample);
    }
    if (const ThwError_t wait = await(WaitFor(sample)); wait != kHwOk) return TReading::Failed(wait);
    TBytes bytes = current();
    const TReading reading = BitOf(bytes, bit);
    if (sample != TSample::AtHand) Keep(inputs, std::move(bytes));
    return reading;
}

TRangeSample::TBytes TRangeSample::WordBytes(uint32_t word) {
    return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
            static_cast<uint8_t>(word >> 24)};
}

TReading TRangeSample::BitOf(const TBytes& bytes, int32_t bit) {
    if (bit < 0 || static_cast<size_t>(bit) >= 8 * bytes.size()) return TReading::Failed(kHwBadChannel);
    return TReading::Of(InputBit(bytes.data(), bit));
}

// A later bit that is the range's first of its kind has no sample of its
// own to go along with: it takes one as the range's first bit did, so no
// bit of the range comes from a report that reading would not accept.
TSample TRangeSample::WaitFor(TSample sample) const {
    if (sample != TSample::Along) return sample;
    std::lock_guard<std::mutex> g(lock_);
    return rangeSample_;
}

std::optional<TRangeSample::TBytes> TRangeSample::Kept(TInputs inputs) const {
    std::lock_guard<std::mutex> g(lock_);
    return kept_[static_cast<size_t>(inputs)];
}

void TRangeSample::Keep(TInputs inputs, TBytes bytes) {
    std::lock_guard<std::mutex> g(lock_);
    kept_[static_cast<size_t>(inputs)] = std::move(bytes);
}

void TRangeSample::Begin(TSample sample) {
    std::lock_guard<std::mutex> g(lock_);
    kept_ = {};
    rangeSample_ = sample;
}

}  // namespace calvex
