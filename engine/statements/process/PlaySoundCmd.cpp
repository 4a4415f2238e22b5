/*
 * Runs PLAY_SOUND: with a file name, it finds the file beside the script and plays it, waiting or
 * not, under the interpreter's abort event. Without a file name it stops the sound. A failure is
 * reported as an abort.
 */
#include "statements/process/PlaySoundCmd.h"

#include "base/ResultCodes.h"
#include "interpreter/Interpreter.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {

TPlaySoundCmd::TPlaySoundCmd(TInterpreter* interpreter, ExpressionPtr fileName, bool wait)
    : TCmd(interpreter), fileName_(std::move(fileName)), wait_(wait) {}

bool TPlaySoundCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    bool ok = false;
    // The name stays empty in the STOP form, so the message for a failed stop names no file.
    std::string name;
    if (fileName_) {
        const std::u16string written = fileName_->GetStringValue(kNoIndex);
        if (OperandFailed()) return Unevaluated();
        name = platform::ToUtf8(written);
        const std::optional<std::string> path = interpreter.FindScriptFile(written);
        // A missing file is reported with kAbortAll and the name as written, before anything is
        // played.
        if (!path) {
            result_ = kHwFileNotFound;
            interpreter.ReportError(kAbortAll, result_, this, written);
            return false;
        }
        ok = interpreter.Sounds().Play(*path, wait_, &interpreter.AbortEvent());
        LogFormat(kLogStatement, false, "(%3d) PLAY_SOUND FILENAME = \"%s\", MODE = %s.\tSuccess = %d", Line(),
                  name.c_str(), wait_ ? "WAIT" : "NOWAIT", ok ? 1 : 0);
    } else {
        ok = interpreter.Sounds().Stop();
        LogFormat(kLogStatement, false, "(%3d) PLAY_SOUND STOP\tSuccess = %d", Line(), ok ? 1 : 0);
    }
    if (ok) return true;
    // A sound that the abort cut short is no fault of the file.
    if (interpreter.AbortRequested()) return ReportFailure(kAbort, kHwAborted);
    // Other failures log an explanation naming the file and abort whatever the mode.
    LogLine(EngineStrings().Format16(EngineText::kCannotPlaySound, name.c_str()), kLogExplain, false);
    return ReportFailure(kAbort, result::kMessageLogged);
}

}  // namespace calvex
