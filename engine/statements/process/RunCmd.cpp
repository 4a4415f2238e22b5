#include "statements/process/RunCmd.h"

#include "channels/Process.h"
#include "interpreter/Interpreter.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {
namespace {

// velNewInput's characters go to the program's standard input.
void ForwardInput(int character, void* process) {
    static_cast<TProcess*>(process)->Input(static_cast<uint8_t>(character));
}

ResultCode ResultOfStartFailure(TProcessError kind) {
    switch (kind) {
    case kProcessCannotExecute: return result::kRunCannotStart;
    case kProcessOutOfMemory: return result::kOutOfMemory;
    case kProcessNotFound: return result::kCommandNotFound;
    default: return result::kSuccess;
    }
}

}  // namespace

TRunCmd::TRunCmd(TInterpreter* interpreter, ExpressionPtr commandLine, bool wait, ExpressionPtr hide,
                 ExpressionPtr condition, int32_t mode)
    : TCmd(interpreter),
      commandLine_(std::move(commandLine)),
      wait_(wait),
      hide_(std::move(hide)),
      condition_(std::move(condition)),
      mode_(mode) {}

bool TRunCmd::ExecuteOne(int) {
    result_ = result::kSuccess;
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    std::u16string commandLine = commandLine_->GetStringValue(kNoIndex);
    if (!commandLine.empty() && interpreter.ExpandString(commandLine) == 0) return false;
    const bool hidden = hide_->GetIntValue(kNoIndex) != 0;
    // A command line or HIDE that could not be evaluated starts nothing.
    if (OperandFailed()) return Unevaluated();

    TProcess process;
    // The program's output is data: logged as it came, never interpolated.
    process.SetOutput([this](std::string_view text) { LogLine(platform::ToUtf16(text), kLogTrace, false); });
    interpreter.SetInputCallback(ForwardInput, &process);
    const bool ran = RunProcess(process, platform::ToUtf8(commandLine), interpreter.ScriptFolder(),
                                &interpreter.AbortEvent(), hidden, wait_);
    interpreter.SetInputCallback(nullptr, nullptr);
    if (const size_t lost = process.LostInput())
        LogLine(EngineStrings().Format16(EngineText::kInputDropped, static_cast<int>(lost)), kLogTrace, false);

    int32_t exitCode = 0;
    bool ok = true;
    if (ran) {
        exitCode = process.ExitCode();
        if (condition_) {
            condition_->SetReferenceValue(exitCode);
            // An EXPECT that could not be evaluated is no verdict: it fails.
            ok = condition_->GetIntValue(kNoIndex) != 0 && !OperandFailed();
        }
    } else if (process.Aborted()) {
        // The exit code of a program that the abort ended says nothing.
        result_ = kHwAborted;
        ok = false;
    } else {
        result_ = ResultOfStartFailure(process.ErrorKind());
        ok = result_ == result::kSuccess;
    }
    interpreter.SetErrorSymbols(ok ? 0 : kErrorTestFailed);
    interpreter.SetInInt(exitCode, kNoIndex);
    LogFormat(kLogStatement, false, "(%3d) RUN \"%s\", HIDE = %s, retval = %d, success = %d", Line(),
              platform::ToUtf8(commandLine).c_str(), hidden ? "ON" : "OFF", exitCode, ok ? 1 : 0);
    // A failed EXPECT reports code 0: counted, without a message.
    const bool goOn = ok || ReportFailure(mode_, result_);
    interpreter.SetLastCategory(kCategoryOther);
    return goOn;
}

}  // namespace calvex
