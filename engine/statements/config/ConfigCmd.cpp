/*
 * Holds the endings shared by the CONFIG statements. Both Conclude and ConcludeOpen first record
 * kCategoryConfig as the last category and store the code in result_, and only then decide how the
 * statement ends.
 */
#include "statements/config/ConfigCmd.h"

#include "interpreter/Interpreter.h"

namespace calvex {

IScriptHardware& TConfigCmd::Hardware() const { return Interpreter()->GetTesterHardware(); }

bool TConfigCmd::Conclude(ResultCode code) {
    Interpreter()->SetLastCategory(kCategoryConfig);
    result_ = code;
    if (code == result::kSuccess) return true;
    // Any code other than kSuccess goes to ReportFailure with kAbort, and its answer is returned.
    return ReportFailure(kAbort, code);
}

bool TConfigCmd::ConcludeOpen(ResultCode code, ResultCode explained, std::u16string_view explanation) {
    // Only the `explained` code uses `explanation`: it is logged as a failure line, and the error
    // is then reported as kMessageLogged with no statement and empty text.
    if (code != explained) return Conclude(code);
    Interpreter()->SetLastCategory(kCategoryConfig);
    result_ = code;
    LogLine(explanation, kLogFailure, false);
    Interpreter()->ReportError(kAbort, result::kMessageLogged, nullptr, u"");
    return false;
}

bool TConfigCmd::AbortRequested() const { return Interpreter()->AbortRequested(); }

}  // namespace calvex
