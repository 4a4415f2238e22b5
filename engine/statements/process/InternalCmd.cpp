/*
 * Runs VEL_CMD: it evaluates the command name and argument. Any name but SetSerial is reported as
 * unsupported with kAbortAll. For SetSerial it expands the argument and refuses it unless it
 * starts with a decimal number.
 */
#include "statements/process/InternalCmd.h"

#include <cctype>

#include "interpreter/Interpreter.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {

// Skips blanks, then at most one sign, and looks at the next character: " -7x" passes, while "-"
// and "+ 3" fail, because a blank after the sign is not skipped.
bool StartsWithDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

TInternalCmd::TInternalCmd(TInterpreter* interpreter, ExpressionPtr command, ExpressionPtr argument)
    : TCmd(interpreter), command_(std::move(command)), argument_(std::move(argument)) {}

bool TInternalCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    // A missing operand stops the chain without a message.
    if (!command_ || !argument_) return false;
    TInterpreter& interpreter = *Interpreter();
    const std::u16string command = command_->GetStringValue(kNoIndex);
    std::u16string argument = argument_->GetStringValue(kNoIndex);
    if (OperandFailed()) return Unevaluated();
    if (command != u"SetSerial") {
        result_ = result::kCommandNotSupported;
        interpreter.ReportError(kAbortAll, result_, this,
                                EngineStrings().Text16(EngineText::kUnsupportedInternalCommand));
        return false;
    }
    // An empty argument skips expansion and then fails the decimal check.
    if (!argument.empty() && interpreter.ExpandString(argument) == 0) return false;
    if (!StartsWithDecimal(platform::ToUtf8(argument)))
        return Refuse(EngineStrings().Text16(EngineText::kSerialDigitsOnly), kLogFailure, false);
    interpreter.SetLastCategory(kCategoryOther);
    return true;
}

}  // namespace calvex
