/*
 * Evaluates a variable named in an expression. It looks the name up through the interpreter on
 * every read, so whatever variable holds that name at the time is used. An optional index
 * expression picks an array entry. A bit number other than kWholeValue turns the reference into
 * the 0-or-1 integer of that bit.
 */
#include "values/VariableReference.h"

#include "platform/Text.h"
#include "values/IntegerArithmetic.h"
#include "values/Reporting.h"
#include "values/ResultCode.h"
#include "values/ValueText.h"
#include "values/Variable.h"

namespace calvex {

TVariableReference::TVariableReference(ScriptServices& interpreter, std::u16string name, ExpressionPtr index,
                                       int32_t bit)
    : TExpression(NodeKind::VariableReference),
      interpreter_(interpreter),
      name_(std::move(name)),
      bit_(bit),
      index_(std::move(index)) {}

TVariable* TVariableReference::Resolve() {
    TVariable* variable = interpreter_.FindVariable(name_);
    if (!variable)
        ReportMessage(&interpreter_, result::kLocationOnly, kAbort, EngineText::kUnknownVariable, platform::ToUtf8(name_).c_str());
    return variable;
}

// The index expression is evaluated anew on each read. Without one, kNoIndex is passed, which a
// scalar variable accepts and an array variable reports.
int32_t TVariableReference::Index() { return index_ ? index_->GetIntValue(kNoIndex) : kNoIndex; }

int32_t TVariableReference::GetIntValue(int32_t) {
    TVariable* variable = Resolve();
    if (!variable) return 0;
    int32_t value = variable->GetIntValue(Index());
    if (bit_ == kWholeValue) return value;
    // Shifts right by bit_ and keeps the lowest bit: value 6 (binary 110) gives 1 for bit 1 and 0
    // for bit 0.
    return wrapping::ShiftRight(value, bit_) & 1;
}

std::u16string TVariableReference::GetStringValue(int32_t) {
    // A bit read is always an integer, returned as the text "0" or "1".
    if (bit_ != kWholeValue) return IntToText(GetIntValue(kNoIndex));
    TVariable* variable = Resolve();
    // An unknown variable reads as the text "0", matching the 0 an integer read gives.
    if (!variable) return u"0";
    return variable->GetStringValue(Index());
}

bool TVariableReference::IsString() {
    if (bit_ != kWholeValue) return false;
    // Looks the name up without Resolve, so asking the type of an unknown variable reports
    // nothing. Such a reference counts as an integer, and the integer read that follows reports
    // it.
    TVariable* variable = interpreter_.FindVariable(name_);
    return variable && variable->IsString();
}

std::unique_ptr<TConstant> TVariableReference::Evaluate(int32_t) {
    if (IsString()) return std::make_unique<TConstant>(GetStringValue(kNoIndex));
    return std::make_unique<TConstant>(GetIntValue(kNoIndex));
}

}  // namespace calvex
