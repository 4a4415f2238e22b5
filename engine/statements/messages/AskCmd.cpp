/*
 * Runs ASK. It evaluates the message and the optional picture and time-out, resolves the picture
 * to a script file and expands the message. It then shows the dialog and blocks in WaitAnswer. An
 * answer puts the reply text into _IN_. A cancel or a time-out puts 0 there, logs a failure line
 * unless quiet, and fails with the statement's reaction. question_ keeps the message as evaluated,
 * before expansion, for ReportText.
 */
#include "statements/messages/AskCmd.h"

#include "base/ResultCodes.h"
#include "interpreter/Interpreter.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {
namespace {

// Name of the dialog kind for the log; any kind other than YESNO or INPUT is logged as OK.
const char* KindText(int32_t kind) {
    switch (kind) {
    case kAskYesNo: return "YESNO";
    case kAskInput: return "INPUT";
    default: return "OK";
    }
}

}  // namespace

TAskCmd::TAskCmd(TInterpreter* interpreter, ExpressionPtr message, int32_t kind, ExpressionPtr picture,
                 ExpressionPtr timeout, int32_t mode)
    : TCmd(interpreter),
      message_(std::move(message)),
      kind_(kind),
      picture_(std::move(picture)),
      timeout_(std::move(timeout)),
      mode_(mode) {}

bool TAskCmd::ExecuteOne(int quiet) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    question_ = message_->GetStringValue(kNoIndex);

    TAskSetup setup;
    setup.kind = kind_;
    // An empty or missing picture means no picture. A picture that is not found stops everything
    // with kHwFileNotFound before any dialog is shown.
    if (const std::u16string picture = picture_ ? picture_->GetStringValue(kNoIndex) : u""; !picture.empty()) {
        const std::optional<std::string> path = interpreter.FindScriptFile(picture);
        if (!path) {
            result_ = kHwFileNotFound;
            interpreter.ReportError(kAbortAll, result_, this, picture);
            return false;
        }
        setup.picture = platform::ToUtf16(*path);
    }
    setup.message = question_;
    // An empty message is not expanded; an expansion returning 0 ends the statement at once.
    if (!setup.message.empty() && interpreter.ExpandString(setup.message) == 0) return false;
    setup.timeoutMs = timeout_ ? timeout_->GetIntValue(kNoIndex) : 0;
    // The operator is asked nothing the script could not evaluate.
    if (OperandFailed()) return Unevaluated();
    interpreter.ShowAsk(setup);
    const int answer = interpreter.WaitAnswer();
    interpreter.SetLastCategory(kCategoryOperator);

    std::string outcome;
    bool ok = false;
    if (answer == kAnswerAborted || answer == kAnswerTimedOut) {
        outcome = answer == kAnswerAborted ? "CANCELLED" : "TIMEOUT";
        interpreter.SetInInt(0, kNoIndex);
    } else {
        // For INPUT the reply is the typed text; for other kinds it is AskResult as decimal text,
        // so 1 becomes "1".
        const std::u16string reply =
            kind_ == kAskInput ? interpreter.AskAnswer() : platform::ToUtf16(std::to_string(interpreter.AskResult()));
        outcome = "Reply = " + platform::ToUtf8(reply);
        interpreter.SetInText(reply, kNoIndex);
        ok = true;
    }
    LogFormat(kLogStatement, false, "(%3d) ASK \"%s\" TYPE = %s\t%s", Line(), platform::ToUtf8(question_).c_str(),
              KindText(kind_), outcome.c_str());
    if (ok) return true;
    // With quiet set to 1, a cancel or time-out fails silently: no failure line and no reaction.
    if (quiet == 1) return false;
    if (answer == kAnswerAborted) {
        LogLine(EngineStrings().Text16(EngineText::kAskCancelled), kLogFailure, false);
        mode_ = kAbortAll;  // stays so for later runs of this statement
    } else {
        LogLine(EngineStrings().Text16(EngineText::kAskTimedOut), kLogFailure, false);
        // Only a time-out sets the error symbols to 1; a cancel does not.
        interpreter.SetErrorSymbols(1);
    }
    return ReportFailure(mode_, result::kMessageLogged);
}

}  // namespace calvex
