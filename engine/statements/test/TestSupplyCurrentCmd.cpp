/*
 * Measures the current drawn from one supply for TEST_SUPPLYCURRENT and concludes in
 * kCategorySupplyCurrent instead of kCategoryTest, so a following TEST_* statement waits for a
 * fresh sample. ReadOperands stores the supply number that Measure and both log lines use.
 */
#include "statements/test/TestSupplyCurrentCmd.h"

#include "interpreter/ScriptHardware.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {

TTestSupplyCurrentCmd::TTestSupplyCurrentCmd(TInterpreter* interpreter, ExpressionPtr channel,
                                             ExpressionPtr expectation, int32_t mode, const std::string& message,
                                             ExpressionPtr kvp)
    : TMeasuredTestCmd(interpreter, std::move(expectation), mode, message, std::move(kvp), nullptr,
                       kCategorySupplyCurrent, EngineText::kSupplyCurrentTestFailed),
      channel_(std::move(channel)) {}

bool TTestSupplyCurrentCmd::ReadOperands() {
    supply_ = channel_->GetIntValue(kNoIndex);
    return true;
}

TReading TTestSupplyCurrentCmd::Measure(TSample sample) { return Hardware().TestSupplyCurrent(supply_, sample); }

std::string TTestSupplyCurrentCmd::FailureLine(int32_t code) const {
    // The board's status code stands in the current field of the failure line.
    return platform::Format("(%3d) TEST_SUPPLYCURRENT[%d], Current = %d mA", Line(), supply_, code);
}

std::string TTestSupplyCurrentCmd::VerdictLine(int32_t value, int verdict) const {
    return platform::Format("(%3d) TEST_SUPPLYCURRENT[%d]\t Current = %d mA, Success = %d", Line(), supply_, value,
                            verdict);
}

}  // namespace calvex
