/*
 * Measures an analog input through the board for TEST_ANALOG. ReadOperands fixes the input number
 * in input_, which Measure and both log lines then use. The failure line puts the board's status
 * code where the millivolt reading would stand.
 */
#include "statements/test/TestAnalogCmd.h"

#include "interpreter/ScriptHardware.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {

TTestAnalogCmd::TTestAnalogCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr expectation,
                               int32_t mode, const std::string& message, ExpressionPtr kvp, ExpressionPtr unit)
    : TMeasuredTestCmd(interpreter, std::move(expectation), mode, message, std::move(kvp), std::move(unit),
                       kCategoryTest, EngineText::kAnalogTestFailed),
      channel_(std::move(channel)) {}

bool TTestAnalogCmd::ReadOperands() {
    input_ = channel_->GetIntValue(kNoIndex);
    // Never rejects; a failed channel operand is caught by the base, which then skips the reading.
    return true;
}

TReading TTestAnalogCmd::Measure(TSample sample) { return Hardware().TestAnalog(input_, sample); }

std::string TTestAnalogCmd::FailureLine(int32_t code) const {
    return platform::Format("(%3d) TEST_ANALOG[%d]\tInput = %d mV", Line(), input_, code);
}

std::string TTestAnalogCmd::VerdictLine(int32_t value, int verdict) const {
    return platform::Format("(%3d) TEST_ANALOG[%d]\tInput = %d mV, Success = %d", Line(), input_, value, verdict);
}

}  // namespace calvex
