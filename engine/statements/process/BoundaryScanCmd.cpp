/*
 * Runs BOUNDARY_SCAN: it evaluates the controller number, project and test, then looks up that
 * controller's channel. The tool runs with its output routed to the trace log and the
 * interpreter's abort event attached. A successful run stores the tool's exit code in _IN_ and
 * logs it as Retval. Any failure logs Success = 0 and is reported as an abort under the controller
 * number.
 */
#include "statements/process/BoundaryScanCmd.h"

#include "channels/BoundaryScan.h"
#include "interpreter/Interpreter.h"
#include "platform/Text.h"
#include "values/ValueText.h"

namespace calvex {

TBoundaryScanCmd::TBoundaryScanCmd(TInterpreter* interpreter, ExpressionPtr controller, ExpressionPtr uut,
                                   ExpressionPtr test)
    : TCmd(interpreter), controller_(std::move(controller)), uut_(std::move(uut)), test_(std::move(test)) {}

bool TBoundaryScanCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const int32_t number = controller_->GetIntValue(kNoIndex);
    const std::string uut = platform::ToUtf8(uut_->GetStringValue(kNoIndex));
    const std::string test = platform::ToUtf8(test_->GetStringValue(kNoIndex));

    int32_t exitCode = 0;
    const bool evaluated = !OperandFailed();
    // result_ starts at "controller not configured", so a missing channel falls through to the
    // failure branch; after a failed operand it starts at kMessageLogged and the lookup is
    // skipped.
    result_ = evaluated ? result::kScanControllerNotConfigured : result::kMessageLogged;
    if (TBoundaryScan* scan = evaluated ? interpreter.GetBoundaryScanChannel(number) : nullptr) {
        scan->SetOutput([this](std::string_view text) { LogLine(platform::ToUtf16(text), kLogTrace, false); });
        scan->SetAbortEvent(&interpreter.AbortEvent());
        if (scan->Run(uut, test)) {
            exitCode = scan->ExitCode();
            interpreter.SetInInt(exitCode, kNoIndex);
            result_ = result::kSuccess;
        } else {
            LogLine(scan->ErrorText(), kLogFailure, false);
            result_ = result::kMessageLogged;
        }
        // The output handler captures this command, so it is cleared once the run has ended,
        // whether or not it succeeded.
        scan->SetOutput(nullptr);
    }
    if (result_ == result::kSuccess) {
        LogFormat(kLogStatement, false, "(%3d) BOUNDARY_SCAN UUT = %s, TEST = %s;\tRetval = %d", Line(), uut.c_str(),
                  test.c_str(), exitCode);
    } else {
        LogFormat(kLogStatement, false, "(%3d) BOUNDARY_SCAN UUT = %s, TEST = %s;Success = 0", Line(), uut.c_str(),
                  test.c_str());
        // A failed operand leaves through Unevaluated before any error is reported.
        if (!evaluated) return Unevaluated();
        interpreter.ReportError(kAbort, result_, this, IntToText(number));
        // Nothing after a failed scan runs: the next statement may power the board.
        return Continues(kAbort);
    }
    return true;
}

}  // namespace calvex
