#include "statements/test/MeasuredTestCmd.h"

#include "interpreter/Interpreter.h"

namespace calvex {

TMeasuredTestCmd::TMeasuredTestCmd(TInterpreter* interpreter, ExpressionPtr expectation, int32_t mode,
                                   const std::string& message, ExpressionPtr kvp, ExpressionPtr unit,
                                   int32_t category, EngineText failureResource)
    : TJudgedTestCmd(interpreter, std::move(expectation), mode, message, std::move(kvp), std::move(unit)),
      category_(category),
      failureResource_(failureResource) {}

bool TMeasuredTestCmd::ExecuteOne(int quiet) {
    if (!PassBreakpoint()) return false;
    if (!ReadOperands()) return false;
    // An input named by a failed operand is not read.
    const TReading reading = OperandFailed() ? TReading::Of(0) : Measure(SampleToTake());
    // A failed reading leaves its code in _IN_; the run stops on it.
    Interpreter()->SetInInt(reading.Ok() ? reading.value : reading.status, kNoIndex);
    if (!reading.Ok()) return HardwareFailed(reading.status, FailureLine(reading.status));
    const int32_t value = reading.value;
    const bool passed = Passes(value);
    const auto line = [&](int verdict) { return VerdictLine(value, verdict); };
    return Conclude(quiet, value, passed, line, category_, failureResource_);
}

}  // namespace calvex
