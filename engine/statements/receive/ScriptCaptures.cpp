/*
 * Connects template matching to the script. Captures are written to variables found by name on the
 * statement's interpreter, and the match's messages go to the statement's log as explanations.
 */
#include "statements/receive/ScriptCaptures.h"

#include "interpreter/Cmd.h"
#include "interpreter/Interpreter.h"

namespace calvex {

bool TScriptCaptures::StoreInt(std::u16string_view name, int32_t value) {
    TVariable* variable = statement_.Interpreter()->FindVariable(name);
    if (variable) variable->SetIntValue(value, kNoIndex);
    // False when the script has no variable of that name; nothing is stored then.
    return variable != nullptr;
}

bool TScriptCaptures::StoreText(std::u16string_view name, std::u16string value) {
    TVariable* variable = statement_.Interpreter()->FindVariable(name);
    if (variable) variable->SetStringValue(std::move(value), kNoIndex);
    return variable != nullptr;
}

void TScriptCaptures::LogMessage(std::u16string_view text) { statement_.LogLine(text, kLogExplain, false); }

int32_t MatchForStatement(const TCmd& statement, std::u16string_view pattern, std::span<const uint8_t> received) {
    TScriptCaptures captures(statement);
    return MatchReceivedString(pattern, received, captures);
}

}  // namespace calvex
