/*
 * Runs SHOW_MESSAGE: it evaluates the optional picture name, finds that file beside the script and
 * expands the message text. It asks the interpreter to show both, then logs the statement and
 * marks the operator category.
 */
#include "statements/messages/ShowMessageCmd.h"

#include "base/ResultCodes.h"
#include "interpreter/Interpreter.h"
#include "platform/Text.h"

namespace calvex {

TShowMessageCmd::TShowMessageCmd(TInterpreter* interpreter, std::u16string message, ExpressionPtr picture)
    : TCmd(interpreter), message_(std::move(message)), picture_(std::move(picture)) {}

bool TShowMessageCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const std::u16string picture = picture_ ? picture_->GetStringValue(kNoIndex) : u"";
    if (OperandFailed()) return Unevaluated();
    std::string path;
    // An empty picture name shows the text alone with an empty path.
    if (!picture.empty()) {
        const std::optional<std::string> found = interpreter.FindScriptFile(picture);
        if (!found) {
            // A picture that cannot be found is reported with kAbortAll, naming the picture as
            // written.
            result_ = kHwFileNotFound;
            interpreter.ReportError(kAbortAll, result_, this, picture);
            return false;
        }
        path = *found;
    }
    std::u16string text = message_;
    // Interpolation works on a copy, so the log line keeps the text as written; an expansion
    // returning 0 stops the chain with no message here.
    if (!text.empty() && interpreter.ExpandString(text) == 0) return false;
    interpreter.ShowMessage(text, platform::ToUtf16(path));
    LogFormat(kLogStatement, false, "(%3d) SHOW_MESSAGE \"%s\", PICTURE = \"%s\"", Line(),
              platform::ToUtf8(message_).c_str(), platform::ToUtf8(picture).c_str());
    interpreter.SetLastCategory(kCategoryOperator);
    return true;
}

}  // namespace calvex
