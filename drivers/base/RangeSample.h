// TRangeSample: the digital inputs a range's first bit was read from. The
// engine reads a range bit by bit, and the receive thread may handle the
// board's next report between two reads: a later bit that read the inputs
// anew would join that report's bits to the first one's, a word no report
// carried. So the first read keeps a copy of its report's input bytes and
// the later bits answer from it. The main inputs and the extension's come
// in reports of their own: one copy of each, kept when the range first
// reads an input of that kind, from a sample its first bit would take.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "base/Reading.h"
#include "base/ResultCodes.h"

namespace calvex {

class TRangeSample {
public:
    // The kinds of input report a range reads from.
    enum class TInputs : uint8_t { Main, Extension };
    // Input bytes as a report left them: input k is bit k % 8 of byte k / 8.
    using TBytes = std::vector<uint8_t>;
    // Waits for a report of the inputs as the given sample would take it.
    using TAwait = std::function<ThwError_t(TSample)>;

    // Input `bit` of `inputs` as `sample` takes it. A reading that may wait
    // (Fresh, Recent) starts a range: it waits as `await` does for its
    // sample, keeps the bytes `current` gives and answers from them. A
    // range's later bit (Along) answers from the copy of its kind; when the
    // range read no input of that kind yet, it waits for the sample the
    // range's first bit took and keeps a copy. A reading at hand (the GUI
    // thread's) keeps nothing, so it never disturbs a range. An input
    // beyond the bytes of its report: kHwBadChannel.
    TReading Read(TInputs inputs, int32_t bit, TSample sample, const TAwait& await,
                  const std::function<TBytes()>& current);

    // A report's input word (bit 0 the first input) as bytes.
    static TBytes WordBytes(uint32_t word);

private:
    static constexpr size_t kKinds = 2;
    static TReading BitOf(const TBytes& bytes, int32_t bit);
    TSample WaitFor(TSample sample) const;
    std::optional<TBytes> Kept(TInputs inputs) const;
    void Keep(TInputs inputs, TBytes bytes);
    void Begin(TSample sample);

    mutable std::mutex lock_;
    std::array<std::optional<TBytes>, kKinds> kept_;
    // The sample the range's first bit took; Along before any range began.
    TSample rangeSample_ = TSample::Along;
};

}  // namespace calvex
