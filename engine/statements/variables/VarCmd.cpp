/*
 * Declares a script variable with an optional single default or, for arrays, a set of values that
 * fills entries from index 0. ExecuteOne refuses to redeclare a non-global name, evaluates the
 * default once, and creates the variable only if it does not yet exist. It logs the declaration
 * even when an existing global is kept. Create picks a string or integer variable by the default's
 * type and hands a set-of-values default to FillArray. Refusals from Create reach ExecuteOne as a
 * nonempty text.
 */
#include "statements/variables/VarCmd.h"

#include "interpreter/Interpreter.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"
#include "values/Variable.h"

namespace calvex {

TVarCmd::TVarCmd(TInterpreter* interpreter, std::u16string name, ExpressionPtr defaultValue,
                 std::unique_ptr<TSetOfValues> defaultValues, bool global, bool array)
    : TCmd(interpreter),
      name_(std::move(name)),
      defaultValue_(std::move(defaultValue)),
      defaultValues_(std::move(defaultValues)),
      global_(global),
      array_(array) {}

// VAR runs even on a breakpoint's line: it only declares.
bool TVarCmd::ExecuteOne(int) {
    // Looked up once. The result both decides the refusal and skips creation for a repeated
    // GLOBAL.
    const bool exists = Interpreter()->FindVariable(name_) != nullptr;
    // A repeated VAR GLOBAL (a later script of the run) keeps the value.
    if (exists && !global_)
        return Refuse(EngineStrings().Format16(EngineText::kVariableInUse, platform::ToUtf8(name_).c_str()));
    // Evaluated once for both the variable and the line.
    const std::unique_ptr<TConstant> value = defaultValue_ ? defaultValue_->Evaluate(kNoIndex) : nullptr;
    // A failed default stops the statement before anything is created.
    if (OperandFailed()) return Unevaluated();
    if (!exists) {
        if (const std::u16string refused = Create(value.get()); !refused.empty()) return Refuse(refused);
        // An array entry that could not be evaluated stops the script.
        if (OperandFailed()) return Unevaluated();
    }
    // For a kept GLOBAL, the line shows the newly evaluated default even though the variable keeps
    // its old value.
    LogDeclaration(value.get());
    Interpreter()->SetLastCategory(kCategoryOther);
    return true;
}

std::u16string TVarCmd::Create(TConstant* value) {
    TInterpreter& interpreter = *Interpreter();
    if (value) {
        if (value->IsString())
            interpreter.AddStringVariable(name_, value->GetStringValue(kNoIndex), global_, array_);
        else
            interpreter.AddIntVariable(name_, value->GetIntValue(kNoIndex), global_, array_);
        return {};
    }
    // With no single default, the variable is an integer starting at 0, and any set of values then
    // writes its entries. If AddIntVariable returns null, the set is skipped.
    TVariable* variable = interpreter.AddIntVariable(name_, 0, global_, array_);
    return variable && defaultValues_ ? FillArray(*variable) : std::u16string();
}

// The fill is bounded: a range's values all live in memory at once.
std::u16string TVarCmd::FillArray(TVariable& variable) {
    // A set whose Advances() is false is refused before any entry is written.
    if (!defaultValues_->Advances()) return EngineStrings().Text16(EngineText::kRangeStepTooSmall);
    const std::u16string tooLarge = EngineStrings().Format16(EngineText::kArrayTooLarge, kMaxArrayEntries);
    int32_t index = 0;
    if (defaultValues_->IsString()) {
        std::u16string text;
        for (bool more = defaultValues_->GetFirstString(text); more; more = defaultValues_->GetNextString(text)) {
            // The limit is checked before each write, so at most kMaxArrayEntries entries (indices
            // 0 to 999,999) are written. The 1,000,001st value returns the refusal, with the
            // earlier entries already set.
            if (index == kMaxArrayEntries) return tooLarge;
            variable.SetStringValue(text, index++);
        }
        return {};
    }
    int32_t value = 0;
    for (bool more = defaultValues_->GetFirstInt(value); more; more = defaultValues_->GetNextInt(value)) {
        if (index == kMaxArrayEntries) return tooLarge;
        variable.SetIntValue(value, index++);
    }
    return {};
}

void TVarCmd::LogDeclaration(TConstant* value) {
    // Only global declarations get the "GLOBAL " prefix before VAR.
    const char* prefix = global_ ? "GLOBAL " : " ";
    const std::string name = platform::ToUtf8(name_);
    if (!value) {
        // Without a default, an array declaration shows "[]" after the name.
        LogFormat(kLogStatement, false, "(%3d) %sVAR %s%s", Line(), prefix, name.c_str(), array_ ? "[]" : " ");
        return;
    }
    if (value->IsString())
        LogFormat(kLogStatement, false, "(%3d) %sVAR %s = \"%s\"", Line(), prefix, name.c_str(),
                  platform::ToUtf8(value->GetStringValue(kNoIndex)).c_str());
    else
        LogFormat(kLogStatement, false, "(%3d) %sVAR %s = %d", Line(), prefix, name.c_str(),
                  value->GetIntValue(kNoIndex));
}

}  // namespace calvex
