/*
 * Runs CALIBRATE in one of two forms, chosen by the constructor used. The analog form shows the
 * dialog for a board channel and reads its value once the operator answers. The variable form
 * shows the dialog and runs the body about every 100 ms, feeding the variable's value to the
 * dialog until the operator finishes. Both forms read limits either as two expressions or as a
 * named limit pair, and check the value against low..high inclusive. Both end in Conclude, which
 * writes _IN_, optionally stores a key-value result and applies the statement's reaction.
 */
#include "statements/messages/CalibrateCmd.h"

#include "interpreter/Interpreter.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"
#include "values/ValueText.h"
#include "values/Variable.h"

namespace calvex {
namespace {

// Target length of one body pass in the variable form; a pass that takes longer gets no wait.
constexpr uint32_t kBodyPeriodMs = 100;

}  // namespace

// Analog form: a non-null channel_ selects RunAnalog, and the variable, unit, decimals and body
// stay empty.
TCalibrateCmd::TCalibrateCmd(TInterpreter* interpreter, ExpressionPtr channel, TCalibrateLimits limits,
                             std::u16string caption, int32_t mode, TCalibrateResult kvp)
    : TCmd(interpreter),
      channel_(std::move(channel)),
      limits_(std::move(limits)),
      caption_(std::move(caption)),
      mode_(mode),
      kvp_(std::move(kvp)) {}

// Variable form: channel_ stays null, which selects RunVariable and the variable lookup.
TCalibrateCmd::TCalibrateCmd(TInterpreter* interpreter, int32_t line, std::u16string variable, TCalibrateLimits limits,
                             std::u16string caption, ExpressionPtr unit, ExpressionPtr decimals, int32_t mode,
                             TCalibrateResult kvp, CmdPtr body)
    : TCmd(interpreter, line),
      variable_(std::move(variable)),
      limits_(std::move(limits)),
      caption_(std::move(caption)),
      unit_(std::move(unit)),
      decimals_(std::move(decimals)),
      mode_(mode),
      kvp_(std::move(kvp)),
      body_(std::move(body)) {}

// A limit name that is not defined has been reported by the lookup.
bool TCalibrateCmd::ReadLimits(int32_t& low, int32_t& high) {
    // With no limit name, low and high are the two expressions. With a name, both come from the
    // interpreter's limit table and are also set as limit symbols.
    if (!limits_.name) {
        low = limits_.low->GetIntValue(kNoIndex);
        high = limits_.high->GetIntValue(kNoIndex);
        return true;
    }
    TInterpreter& interpreter = *Interpreter();
    const std::u16string name = limits_.name->GetStringValue(kNoIndex);
    // Both lookups must succeed; a failing low lookup skips the high one, and no symbols are set.
    if (!interpreter.GetLowLimit(name, low) || !interpreter.GetHighLimit(name, high)) return false;
    interpreter.SetLowLimitSymbols(name, low);
    interpreter.SetHighLimitSymbols(name, high);
    return true;
}

bool TCalibrateCmd::ExecuteOne(int quiet) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    TVariable* variable = nullptr;
    if (!channel_) {
        variable = interpreter.FindVariable(variable_);
        // The variable is looked up before the limits, so an undefined variable is refused before
        // anything else is evaluated.
        if (!variable)
            return Refuse(
                EngineStrings().Format16(EngineText::kVariableUndefined, platform::ToUtf8(variable_).c_str()));
    }
    int32_t low = 0, high = 0;
    if (!ReadLimits(low, high)) return false;
    // -1 stands for no channel in the variable form.
    const int32_t channel = channel_ ? channel_->GetIntValue(kNoIndex) : -1;
    const TResultKey key = ReadResultKey();
    // No dialog asks the operator about an input, limits or a result name the
    // script did not get.
    if (OperandFailed()) return Unevaluated();
    // These defaults are what Conclude sees if RunVariable returns early on an unevaluated unit or
    // decimals.
    int32_t value = -1;
    bool cancelled = true;
    bool breakpointStop = false;
    const bool ok = channel_ ? RunAnalog(channel, low, high, value, cancelled)
                             : RunVariable(*variable, low, high, value, cancelled, breakpointStop);
    // A breakpoint stop has already closed the dialog; skipping Conclude leaves _IN_ and any key
    // value untouched.
    if (breakpointStop) return false;
    return Conclude(quiet, ok, cancelled, value, key);
}

TCalibrateCmd::TResultKey TCalibrateCmd::ReadResultKey() const {
    TResultKey key;
    if (kvp_.kvpName) key.name = kvp_.kvpName->GetStringValue(kNoIndex);
    // The unit is read only with a non-empty name, since no key value is reported without one.
    if (kvp_.kvpUnit && !key.name.empty()) key.unit = kvp_.kvpUnit->GetStringValue(kNoIndex);
    return key;
}

bool TCalibrateCmd::RunAnalog(int32_t channel, int32_t low, int32_t high, int32_t& value, bool& cancelled) {
    TInterpreter& interpreter = *Interpreter();
    interpreter.ShowCalibration({caption_, kCalibrateAnalog, channel, low, high, u"", 0});
    const int answer = interpreter.WaitAnswer();
    const std::string head = platform::Format("(%3d) Calibrate ANALOG [%d]  { %d .. %d }, Caption = \"%s\"", Line(),
                                              channel, low, high, platform::ToUtf8(caption_).c_str());
    // The result is read even on abort or cancel, so _IN_ gets whatever the dialog holds at that
    // moment.
    value = interpreter.CalibrationResult();
    // Abort and cancel both leave cancelled true, and both return false before any range check.
    if (answer == kAnswerAborted || answer == kAnswerNoCancel) {
        LogFormat(kLogStatement, false, "%s\t%s", head.c_str(), answer == kAnswerAborted ? "ABORTED" : "CANCELLED");
        return false;
    }
    LogLine(EngineStrings().Text16(EngineText::kOkButton), kLogStatement, false);
    cancelled = false;
    // The limits are inclusive: with 10..20, both 10 and 20 pass and 21 fails.
    const bool ok = low <= value && value <= high;
    LogFormat(kLogStatement, false, "%s\tCalibration Value = %d\tSuccess = %d", head.c_str(), value, ok ? 1 : 0);
    return ok;
}

// The body runs about every 100 ms while the dialog is open, so its
// measurements go on while the operator adjusts.
bool TCalibrateCmd::RunVariable(TVariable& variable, int32_t low, int32_t high, int32_t& value, bool& cancelled,
                                bool& breakpointStop) {
    TInterpreter& interpreter = *Interpreter();
    // Defaults are 0 decimals and no unit; a given unit is shown after a space, so "V" becomes "
    // V".
    const int32_t decimals = decimals_ ? decimals_->GetIntValue(kNoIndex) : 0;
    const std::u16string unit = unit_ ? unit_->GetStringValue(kNoIndex) : u"";
    // Returns with cancelled still true; Conclude checks OperandFailed first and ends as
    // Unevaluated.
    if (OperandFailed()) return false;
    const std::string name = platform::ToUtf8(variable_);
    const std::string caption = platform::ToUtf8(caption_);
    LogFormat(kLogStatement, false,
              "(%3d) Calibrate VAR [%s]  { %d .. %d }, Caption = \"%s\", Unit = \"%s\"), Decimal = %d", Line(),
              name.c_str(), low, high, caption.c_str(), platform::ToUtf8(unit).c_str(), decimals);
    interpreter.ShowCalibration({caption_, kCalibrateGiven, -1, low, high, unit.empty() ? u"" : u" " + unit, decimals});
    interpreter.OpenCalibration();
    bool ok = true;
    do {
        const uint32_t start = platform::TickCount();
        // A failing body ends the loop after this pass, and later reports as CANCELLED.
        ok = !body_ || body_->Execute(0);
        value = variable.GetIntValue(kNoIndex);
        interpreter.SetCalibrationValue(value);
        // The difference of unsigned tick counts: a body taking 30 ms is followed by a 70 ms wait,
        // and one taking 120 ms by none.
        const uint32_t spent = platform::TickCount() - start;
        // No wait once the dialog is done, so the loop ends without delay.
        if (!interpreter.CalibrationDone() && spent < kBodyPeriodMs) interpreter.WaitMs(kBodyPeriodMs - spent);
        // The breakpoint is checked on each pass; stopping there must close the dialog itself,
        // because the close after the loop is skipped.
        if (!PassBreakpoint()) {
            interpreter.CloseCalibration();
            breakpointStop = true;
            return false;
        }
    } while (!interpreter.CalibrationDone() && ok && !interpreter.IsStopped() && !interpreter.AbortRequested());
    // A failing body or a stopped run leaves no dialog in front of the operator.
    interpreter.CloseCalibration();
    const std::string head = platform::Format("(%3d) Calibrate VAR [%s] { %d .. %d }, Caption = \"%s\"", Line(),
                                              name.c_str(), low, high, caption.c_str());
    const bool stopped = interpreter.IsStopped() || interpreter.AbortRequested();
    // A dialog not closed with OK, a failing body, a stop or a requested abort all log CANCELLED
    // and leave cancelled true.
    if (interpreter.CalibrationState() != kCalibrationOk || !ok || stopped) {
        LogFormat(kLogStatement, false, "%s\tCANCELLED", head.c_str());
        return false;
    }
    LogLine(EngineStrings().Text16(EngineText::kOkButton), kLogStatement, false);
    cancelled = false;
    ok = low <= value && value <= high;
    LogFormat(kLogStatement, false, "%s\tCalibration Value = %d\tSuccess = %d", head.c_str(), value, ok ? 1 : 0);
    return ok;
}

bool TCalibrateCmd::Conclude(int quiet, bool ok, bool cancelled, int32_t value, const TResultKey& key) {
    TInterpreter& interpreter = *Interpreter();
    // Unevaluated operands end here before _IN_ or any key value is written.
    if (OperandFailed()) return Unevaluated();
    interpreter.SetInInt(value, kNoIndex);
    interpreter.SetLastCategory(kCategoryOperator);
    // A value the host did not store is a lost result: the run fails on it.
    if (!key.name.empty() && !interpreter.ReportKeyValue(key.name, IntToText(value), key.unit, ok ? 1 : 2,
                                                         interpreter.CurrentLimitName(), u""))
        return ReportFailure(kAbort, result::kKeyValueNotStored);
    if (ok) return true;
    // With quiet set to 1, failure is silent: no line and no reaction.
    if (quiet == 1) return false;
    // The failure line tells a cancelled dialog from a value outside the limits.
    const EngineText text = cancelled ? EngineText::kCalibrationCancelled : EngineText::kCalibrationFailed;
    LogLine(EngineStrings().Format16(text, platform::ToUtf8(caption_).c_str()), kLogFailure, false);
    return ReportFailure(mode_, result::kMessageLogged);
}

}  // namespace calvex
