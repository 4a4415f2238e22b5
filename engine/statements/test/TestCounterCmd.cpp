/*
 * Reads a counter channel through the board for TEST_COUNTER. The counter number evaluated in
 * ReadOperands serves Measure, both log lines and ReportUnit. The key-value unit follows the
 * channel's configured unit, since the constructor passes no UNIT operand.
 */
#include "statements/test/TestCounterCmd.h"

#include "interpreter/ScriptHardware.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {

namespace {
// Unit codes as GetCounterUnit returns them; only frequency and pulse width carry a unit text, and
// any other code gives an empty unit.
enum CounterUnit : int32_t { kCount = 0, kFrequency = 1, kPulseWidth = 2 };
}  // namespace

TTestCounterCmd::TTestCounterCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr expectation,
                                 int32_t mode, const std::string& message, ExpressionPtr kvp)
    : TMeasuredTestCmd(interpreter, std::move(expectation), mode, message, std::move(kvp), nullptr, kCategoryTest,
                       EngineText::kCounterTestFailed),
      channel_(std::move(channel)) {}

bool TTestCounterCmd::ReadOperands() {
    counter_ = channel_->GetIntValue(kNoIndex);
    return true;
}

TReading TTestCounterCmd::Measure(TSample sample) { return Hardware().TestCounter(counter_, sample); }

// The board's status code is not shown; the line just reports Success = 0.
std::string TTestCounterCmd::FailureLine(int32_t) const {
    return platform::Format("(%3d) TEST_COUNTER[%d]\tSuccess = 0", Line(), counter_);
}

std::string TTestCounterCmd::VerdictLine(int32_t value, int verdict) const {
    return platform::Format("(%3d) TEST_COUNTER[%d]\tCount = %d, Success = %d", Line(), counter_, value, verdict);
}

std::u16string TTestCounterCmd::ReportUnit() {
    switch (Hardware().GetCounterUnit(counter_)) {
        case kFrequency: return u"Hz";
        case kPulseWidth: return u"us";
        default: return {};
    }
}

}  // namespace calvex
