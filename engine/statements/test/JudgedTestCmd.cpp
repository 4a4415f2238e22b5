/*
 * Implements the shared judgement of the test statements. Passes hands the measured value to the
 * expectation expression as its reference value, then ReadReport evaluates the key-value name and
 * unit, so every operand is evaluated before anything is logged. Conclude stores the key-value
 * report, sets the error symbols, logs the verdict line, records the category and picks the
 * reaction; HardwareFailed and ConcludeUnevaluated are the other two endings. reportName_ and
 * reportUnit_ carry what ReadReport read into ReportValue, so ReadReport must run first on each
 * execution.
 */
#include "statements/test/JudgedTestCmd.h"

#include "interpreter/Interpreter.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"
#include "values/ValueText.h"

namespace calvex {

namespace {
// Status codes sent with each key-value report: 1 for a passing value, 2 for a failing one.
constexpr int32_t kPassed = 1;
constexpr int32_t kFailed = 2;
}  // namespace

TJudgedTestCmd::TJudgedTestCmd(TInterpreter* interpreter, ExpressionPtr expectation, int32_t mode,
                               const std::string& message, ExpressionPtr kvp, ExpressionPtr unit)
    : TTestCmd(interpreter, std::move(expectation), mode, message, std::move(kvp), std::move(unit)) {}

IScriptHardware& TJudgedTestCmd::Hardware() const { return Interpreter()->GetTesterHardware(); }

TSample TJudgedTestCmd::SampleToTake() const {
    return Interpreter()->LastCategory() != kCategoryTest ? TSample::Fresh : TSample::Recent;
}

bool TJudgedTestCmd::Passes(int32_t value) {
    bool passed = true;
    // After a failed operand nothing more is evaluated, so it is reported once.
    if (argument_ && !OperandFailed()) {
        // The expectation compares against this reference value, so it is set before evaluation;
        // for example, with value 5 and an expectation that the reference exceeds 3, the result is
        // nonzero and passed stays true.
        argument_->SetReferenceValue(value);
        passed = argument_->GetIntValue(kNoIndex) != 0;
    }
    ReadReport();
    // OperandFailed is checked again because evaluating the expectation or the report operands may
    // have just failed.
    return passed && !OperandFailed();
}

void TJudgedTestCmd::ReadReport() {
    reportName_.clear();
    reportUnit_.clear();
    if (!argument2_ || OperandFailed()) return;
    reportName_ = argument2_->GetStringValue(kNoIndex);
    if (!reportName_.empty()) reportUnit_ = ReportUnit();
}

bool TJudgedTestCmd::HardwareFailed(ResultCode code, const std::string& line) {
    LogLine(platform::ToUtf16(line), kLogStatement, true);
    // The abort is reported before the error symbols are set, whatever the quiet flag.
    ReportFailure(kAbort, code);
    Interpreter()->SetErrorSymbols(kErrorTestFailed);
    return false;
}

bool TJudgedTestCmd::Conclude(int quiet, int32_t value, bool passed, const VerdictLineFn& line, int32_t category,
                              EngineText failureResource) {
    if (OperandFailed()) return ConcludeUnevaluated(line(0), category);
    result_ = result::kSuccess;
    // For example, a passing value that the host refuses to store gives stored false: the error
    // symbols get kErrorTestFailed, the line shows Success = 0, and NotStored aborts instead of
    // returning true.
    const bool stored = ReportValue(value, passed, Interpreter()->CurrentLimitName());
    Interpreter()->SetErrorSymbols(passed && stored ? 0 : kErrorTestFailed);
    LogLine(platform::ToUtf16(line(passed && stored ? 1 : 0)), kLogStatement, true);
    Interpreter()->SetLastCategory(category);
    if (!stored) return NotStored();
    if (passed) return true;
    // Quiet mode only returns the verdict: no failure text is logged and no error is reported.
    if (quiet) return false;
    const std::u16string text =
        Message().empty() ? EngineStrings().Format16(failureResource, value) : Message();
    Interpreter()->Log(text, kLogFailure, 0, 0, true);
    Interpreter()->ReportError(Mode(), result::kMessageLogged, this, u"");
    return Continues(Mode());
}

bool TJudgedTestCmd::ConcludeUnevaluated(const std::string& line, int32_t category) {
    Interpreter()->SetErrorSymbols(kErrorTestFailed);
    LogLine(platform::ToUtf16(line), kLogStatement, true);
    Interpreter()->SetLastCategory(category);
    return Unevaluated();
}

bool TJudgedTestCmd::ReportValue(int32_t value, bool passed, const std::u16string& limitName) {
    // When no key is named there is nothing to report, and that counts as stored.
    if (reportName_.empty()) return true;
    return Interpreter()->ReportKeyValue(reportName_, IntToText(value), reportUnit_, passed ? kPassed : kFailed,
                                         limitName, u"");
}

bool TJudgedTestCmd::NotStored() { return ReportFailure(kAbort, result::kKeyValueNotStored); }

std::u16string TJudgedTestCmd::ReportUnit() {
    return argument3_ ? argument3_->GetStringValue(kNoIndex) : std::u16string();
}

}  // namespace calvex
