/*
 * Evaluates a one-operand node chosen by its operator code: logical not, bitwise complement,
 * comparisons of the stored reference value with the operand, negation, the two casts, and a limit
 * check answered by the interpreter. Only the string cast yields a string. Every other code
 * produces an integer, which GetStringValue turns into decimal text.
 */
#include "values/SingleOperandCondition.h"

#include "values/IntegerArithmetic.h"
#include "values/OperatorCode.h"
#include "values/ScriptServices.h"
#include "values/ValueText.h"

namespace calvex {

TSingleOperandCondition::TSingleOperandCondition(ScriptServices& interpreter, int32_t code, ExpressionPtr operand)
    : TExpression(NodeKind::SingleOperand), interpreter_(interpreter), code_(code), operand_(std::move(operand)) {}

int32_t TSingleOperandCondition::GetIntValue(int32_t) {
    // A missing operand reads as 0 for every code.
    if (!operand_) return 0;
    switch (code_) {
    // Yields 1 for a zero operand and 0 for any other, so not 5 gives 0.
    case kOpNot: return operand_->GetIntValue(kNoIndex) == 0;
    case kOpComplement: return ~operand_->GetIntValue(kNoIndex);
    case kOpLess:
    case kOpGreater:
    case kOpLessOrEqual:
    case kOpGreaterOrEqual:
    case kOpEqual:
    // The reference value goes to Compare first and the operand second.
    case kOpNotEqual: return Compare(code_, referenceValue_, operand_->GetIntValue(kNoIndex));
    case kOpMinus: return wrapping::Negate(operand_->GetIntValue(kNoIndex));
    case kOpIntCast: return operand_->GetIntValue(kNoIndex);
    case kOpLimits: return interpreter_.CheckLimit(referenceValue_, operand_->GetStringValue(kNoIndex));
    // Unknown codes read as 0 here. The string cast also lands here when read as an integer, while
    // GetStringValue and Evaluate handle it before reaching this switch.
    default: return 0;
    }
}

std::u16string TSingleOperandCondition::GetStringValue(int32_t index) {
    if (code_ == kOpStringCast) return operand_ ? operand_->GetStringValue(kNoIndex) : std::u16string();
    return IntToText(GetIntValue(index));
}

bool TSingleOperandCondition::IsString() { return code_ == kOpStringCast; }

// Returns a new constant holding the current result. The index is passed on, but the operand is
// always read without one.
std::unique_ptr<TConstant> TSingleOperandCondition::Evaluate(int32_t index) {
    if (code_ == kOpStringCast) return std::make_unique<TConstant>(GetStringValue(index));
    return std::make_unique<TConstant>(GetIntValue(index));
}

}  // namespace calvex
