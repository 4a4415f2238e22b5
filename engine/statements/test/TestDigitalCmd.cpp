/*
 * Reads a range of digital inputs one bit at a time and packs them into one word for TEST_DIGITAL.
 * ReadOperands evaluates and checks the range before Measure uses first_ and last_. Both log lines
 * show the range, followed by either the word or the board's status code.
 */
#include "statements/test/TestDigitalCmd.h"

#include "interpreter/ScriptHardware.h"
#include "platform/Text.h"
#include "statements/BitRange.h"
#include "texts/EngineStrings.h"

namespace calvex {

TTestDigitalCmd::TTestDigitalCmd(TInterpreter* interpreter, ExpressionPtr firstBit, ExpressionPtr lastBit,
                                 ExpressionPtr expectation, int32_t mode, const std::string& message,
                                 ExpressionPtr kvp)
    : TMeasuredTestCmd(interpreter, std::move(expectation), mode, message, std::move(kvp), nullptr, kCategoryTest,
                       EngineText::kDigitalTestFailed),
      firstBit_(std::move(firstBit)),
      lastBit_(std::move(lastBit)) {}

bool TTestDigitalCmd::ReadOperands() {
    first_ = firstBit_->GetIntValue(kNoIndex);
    // In the single-input form, last equals first, so exactly one bit is read.
    last_ = lastBit_ ? lastBit_->GetIntValue(kNoIndex) : first_;
    // A failed operand reads nothing, whatever range it left.
    if (OperandFailed()) return true;
    if (const std::u16string error = BitRangeError(first_, last_); !error.empty()) return Refuse(error);
    // Computed in 64 bits so that a huge range cannot overflow; for example, 1..31 is 31 bits and
    // passes, while 1..32 is refused.
    if (int64_t{last_} - first_ + 1 > kMaxBits)
        return Refuse(EngineStrings().Format16(EngineText::kTooManyBits, first_, last_));
    return true;
}

TReading TTestDigitalCmd::Measure(TSample sample) {
    uint32_t word = 0;
    // Reads from last down to first and shifts left each time; for example, 3..5 gives word =
    // in5<<2 | in4<<1 | in3.
    for (int32_t bit = last_; bit >= first_; --bit) {
        const TReading input = Hardware().TestDigital(bit, sample);
        // A failing input ends the group with its own status, and the bits read before it are
        // dropped.
        if (!input.Ok()) return input;
        // Only the first read of the group may wait for a fresh sample; the
        // others take the same one, so the word is one sample's.
        sample = TSample::Along;
        word = (word << 1) | (input.value != 0 ? 1u : 0u);
    }
    return TReading::Of(static_cast<int32_t>(word));
}

std::string TTestDigitalCmd::FailureLine(int32_t code) const {
    return platform::Format("(%3d) TEST_DIGITAL[%d..%d]\tInput = %d", Line(), first_, last_, code);
}

std::string TTestDigitalCmd::VerdictLine(int32_t value, int verdict) const {
    return platform::Format("(%3d) TEST_DIGITAL[%d..%d]\tInput = %d, Success = %d", Line(), first_, last_, value,
                            verdict);
}

}  // namespace calvex
