/*
 * Configures and closes boundary-scan controllers that the interpreter keeps as numbered channels.
 * The CONFIG form evaluates the number and the controller and log-file names, converts both names
 * to UTF-8, and builds a TBoundaryScan. It configures the controller and then hands ownership to
 * the interpreter. The CLOSE form calls the controller's own Close before the interpreter removes
 * it.
 */
#include "statements/config/ConfigBoundaryScanCmd.h"

#include <new>

#include "channels/BoundaryScan.h"
#include "channels/ChannelResults.h"
#include "interpreter/Interpreter.h"
#include "platform/Text.h"
#include "values/ValueText.h"

namespace calvex {

TConfigBoundaryScanCmd::TConfigBoundaryScanCmd(TInterpreter* interpreter, ExpressionPtr channel,
                                               ExpressionPtr controller, ExpressionPtr logFile)
    : TConfigCmd(interpreter),
      channel_(std::move(channel)),
      controller_(std::move(controller)),
      logFile_(std::move(logFile)) {}

bool TConfigBoundaryScanCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const int32_t slot = channel_->GetIntValue(kNoIndex);
    const std::string controller = platform::ToUtf8(controller_->GetStringValue(kNoIndex));
    const std::string logFile = platform::ToUtf8(logFile_->GetStringValue(kNoIndex));
    // This out-of-memory value survives only when the nothrow allocation returns null, because
    // every other branch overwrites it.
    ResultCode code = channel::kOutOfMemory;
    std::u16string refusal;
    if (OperandFailed()) {
        code = result::kMessageLogged;
    } else if (std::unique_ptr<TBoundaryScan> scan(new (std::nothrow) TBoundaryScan); scan) {
        if (scan->Configure(controller, logFile)) {
            code = interpreter.AddBoundaryScanChannel(slot, std::move(scan));
        } else {
            // The error text is copied now, because `scan` is destroyed when this branch ends.
            refusal = scan->ErrorText();
            code = result::kMessageLogged;
        }
    }
    LogFormat(kLogStatement, true, "(%3d) CONFIG_BOUNDARYSCAN [%d] Controller = %s, Log = %s;\tSuccess = %d", Line(),
              slot, controller.c_str(), logFile.c_str(), Succeeded(code));
    // Only a Configure refusal with non-empty text gets here; with `code` equal to `explained`,
    // ConcludeOpen logs that text and stops the script.
    if (!refusal.empty()) return ConcludeOpen(code, result::kMessageLogged, refusal);
    // These lines repeat the first steps of Conclude so that a failure can be reported with the
    // slot number as its message argument; an operand failure goes to Unevaluated instead.
    Interpreter()->SetLastCategory(kCategoryConfig);
    result_ = code;
    if (code == result::kSuccess) return true;
    if (OperandFailed()) return Unevaluated();
    // The message names the controller by its number.
    interpreter.ReportError(kAbort, code, this, IntToText(slot));
    return false;
}

TCloseBoundaryScanCmd::TCloseBoundaryScanCmd(TInterpreter* interpreter, ExpressionPtr channel)
    : TConfigCmd(interpreter), channel_(std::move(channel)) {}

bool TCloseBoundaryScanCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const int32_t slot = channel_->GetIntValue(kNoIndex);
    const ResultCode code = Sent([&] {
        // A number with no controller skips Close and leaves the result to
        // CloseBoundaryScanChannel.
        if (TBoundaryScan* scan = interpreter.GetBoundaryScanChannel(slot)) scan->Close();
        return interpreter.CloseBoundaryScanChannel(slot);
    });
    LogFormat(kLogStatement, true, "(%3d) CLOSE_BOUNDARYSCAN [%d]\tSuccess = %d", Line(), slot, Succeeded(code));
    return Conclude(code);
}

}  // namespace calvex
