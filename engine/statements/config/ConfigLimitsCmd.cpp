/*
 * Defines a named limit through the interpreter's ReportLimits. Each bound is passed with a flag
 * that tells whether the script gave it, and a missing bound is passed as 0 with its flag false.
 * The log line lists only the bounds that were given.
 */
#include "statements/config/ConfigLimitsCmd.h"

#include "interpreter/Interpreter.h"
#include "platform/Text.h"

namespace calvex {

TConfigLimitsCmd::TConfigLimitsCmd(TInterpreter* interpreter, ExpressionPtr name, ExpressionPtr low,
                                   ExpressionPtr high)
    : TConfigCmd(interpreter), name_(std::move(name)), low_(std::move(low)), high_(std::move(high)) {}

bool TConfigLimitsCmd::ExecuteOne(int) {
    // The bounds are read before the breakpoint check, the name after it.
    const int32_t low = low_ ? low_->GetIntValue(kNoIndex) : 0;
    const int32_t high = high_ ? high_->GetIntValue(kNoIndex) : 0;
    if (!PassBreakpoint()) return false;
    const std::u16string name = name_->GetStringValue(kNoIndex);
    const ResultCode code = Sent([&] {
        // A false answer from ReportLimits becomes kKeyValueNotStored, which Conclude reports
        // before stopping the script.
        const bool stored = Interpreter()->ReportLimits(name, low_ != nullptr, low, high_ != nullptr, high);
        return stored ? result::kSuccess : result::kKeyValueNotStored;
    });
    const std::string text = platform::ToUtf8(name);
    if (low_ && high_)
        LogFormat(kLogStatement, true, "(%3d) CONFIG_LIMITS['%s'] LOW = %d, HIGH = %d\tSuccess = %d", Line(),
                  text.c_str(), low, high, Succeeded(code));
    else if (high_)
        LogFormat(kLogStatement, true, "(%3d) CONFIG_LIMITS['%s'] HIGH = %d\tSuccess = %d", Line(), text.c_str(), high,
                  Succeeded(code));
    else
        LogFormat(kLogStatement, true, "(%3d) CONFIG_LIMITS['%s'] LOW = %d\tSuccess = %d", Line(), text.c_str(), low,
                  Succeeded(code));
    return Conclude(code);
}

}  // namespace calvex
