/*
 * Judges a value the script supplies against limits looked up by name, without touching the board.
 * ExecuteOne evaluates every operand first, looks up the _high and _low entries, and publishes the
 * value and both limits as symbols. It then logs a line shaped by which limits exist and reacts to
 * the verdict. Undefined handles a name that has neither limit.
 */
#include "statements/test/TestLimitsCmd.h"

#include "interpreter/Interpreter.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {

TTestLimitsCmd::TTestLimitsCmd(TInterpreter* interpreter, ExpressionPtr limitName, ExpressionPtr value, int32_t mode,
                               const std::string& message, ExpressionPtr kvp, ExpressionPtr unit)
    : TJudgedTestCmd(interpreter, nullptr, mode, message, std::move(kvp), std::move(unit)),
      limitName_(std::move(limitName)),
      value_(std::move(value)) {}

// It judges a value the script already holds and takes no sample of the
// board, so it leaves the statement category as it was: a reading after it
// waits for a fresh sample when one before it would have, and a stimulus
// before it is not taken for seen.
bool TTestLimitsCmd::ExecuteOne(int quiet) {
    if (!PassBreakpoint()) return false;
    // All operands, the report ones included, are evaluated before any lookup, so a failure in any
    // of them shows up in evaluated.
    const int32_t value = value_->GetIntValue(kNoIndex);
    const std::u16string name = limitName_->GetStringValue(kNoIndex);
    ReadReport();
    const bool evaluated = !OperandFailed();
    TInterpreter& interpreter = *Interpreter();
    int32_t high = 0;
    int32_t low = 0;
    const bool hasHigh = interpreter.FindLimit(name + u"_high", high, true);
    const bool hasLow = interpreter.FindLimit(name + u"_low", low, true);
    // The value and both limit symbols are set even when limits are missing or an operand failed.
    interpreter.SetInInt(value, kNoIndex);
    interpreter.SetHighLimitSymbols(name, high);
    interpreter.SetLowLimitSymbols(name, low);
    // With a failed operand, missing limits are not reported; the run ends through Unevaluated
    // instead.
    if (evaluated && !hasHigh && !hasLow) return Undefined(quiet, name);

    // Both limits are inclusive and a missing one is not checked; for example, with low 10 and
    // high 20, 20 passes and 21 fails, and with only low 10 any value from 10 up passes.
    const bool passed = evaluated && !(hasLow && value < low) && !(hasHigh && value > high);
    // A failed operand sends no report, so stored stays true and passed alone decides the verdict.
    const bool stored = !evaluated || ReportValue(value, passed, name);
    const int verdict = passed && stored ? 1 : 0;
    const std::string limit = platform::ToUtf8(name);
    if (hasLow && hasHigh)
        LogFormat(kLogStatement, true, "(%3d) TEST_LIMITS[%s] %d (low) <= %d <= %d (high)\tSuccess = %d", Line(),
                  limit.c_str(), low, value, high, verdict);
    else if (hasHigh)
        LogFormat(kLogStatement, true, "(%3d) TEST_LIMITS[%s] %d <= %d (high)\tSuccess = %d", Line(), limit.c_str(),
                  value, high, verdict);
    else
        LogFormat(kLogStatement, true, "(%3d) TEST_LIMITS[%s] %d >= %d (low)\tSuccess = %d", Line(), limit.c_str(),
                  value, low, verdict);
    // The verdict line is logged before this check, so an unevaluated test still shows its line.
    if (!evaluated) {
        interpreter.SetErrorSymbols(kErrorTestFailed);
        return Unevaluated();
    }
    result_ = result::kSuccess;
    interpreter.SetErrorSymbols(verdict == 1 ? 0 : kErrorTestFailed);
    if (!stored) return NotStored();
    if (passed) return true;
    if (quiet) return false;
    interpreter.ReportError(Mode(), result::kMessageLogged, this, u"");
    const std::u16string text = Message().empty()
                                    ? EngineStrings().Format16(EngineText::kLimitsTestFailed, limit.c_str(), value)
                                    : Message();
    interpreter.Log(text, kLogFailure, 0, 0, true);
    return Continues(Mode());
}

bool TTestLimitsCmd::Undefined(int quiet, const std::u16string& name) {
    // kLimitUndefined is recorded as the result even in quiet mode, where no report is made.
    result_ = result::kLimitUndefined;
    Interpreter()->SetErrorSymbols(kErrorTestFailed);
    if (quiet) return false;
    Interpreter()->ReportError(kAbort, result::kLimitUndefined, this, name);
    return Continues(Mode());
}

}  // namespace calvex
