/*
 * Evaluates a two-operand operator node, or NOT with only a left operand. Evaluate picks text mode
 * from the operands' types and passes the node's reference value down to both operands. It then
 * sends equality, + and the text-refusing operators to EvaluateText, and everything else to
 * EvaluateInteger. A text operand of a refusing operator, or a zero divisor, is reported through
 * the active services and gives an empty text or 0.
 */
#include "values/DualOperandExpression.h"

#include "platform/Text.h"
#include "values/IntegerArithmetic.h"
#include "values/OperatorCode.h"
#include "values/ResultCode.h"
#include "values/ScriptServices.h"

namespace calvex {
namespace {

// The operator's name in kStringOperator, for the operators that take no text.
const char16_t* TextlessOperatorName(int32_t code) {
    // These names are the report text; logical and bitwise AND and OR share a name.
    switch (code) {
    case kOpAnd: return u"AND";
    case kOpOr: return u"OR";
    case kOpNot: return u"NOT";
    case kOpBitAnd: return u"AND";
    case kOpBitOr: return u"OR";
    case kOpBitXor: return u"XOR";
    case kOpMinus: return u"-";
    case kOpMultiply: return u"*";
    case kOpDivide: return u"/";
    case kOpModulo: return u"%";
    case kOpShiftLeft: return u"<<";
    case kOpShiftRight: return u">>";
    default: return nullptr;
    }
}

// Reports with kAbort; while no services are active the report is dropped.
void Report(int code, std::u16string_view text) {
    if (ScriptServices* services = ActiveServices()) services->ReportError(kAbort, code, text);
}

}  // namespace

TDualOperandExpression::TDualOperandExpression(ExpressionPtr left, int32_t code, ExpressionPtr right)
    : TExpression(NodeKind::Dual), left_(std::move(left)), code_(code), right_(std::move(right)) {}

bool TDualOperandExpression::TextMode() {
    // NOT has no right operand, so only the left one decides.
    return right_ ? left_->IsString() || right_->IsString() : left_->IsString();
}

std::unique_ptr<TConstant> TDualOperandExpression::Evaluate(int32_t) {
    const bool text = TextMode();
    left_->SetReferenceValue(referenceValue_);
    if (right_) right_->SetReferenceValue(referenceValue_);
    // The ordering comparisons are not listed, so in text mode they compare the operands' integer
    // values.
    if (text && (code_ == kOpEqual || code_ == kOpNotEqual || code_ == kOpPlus || TextlessOperatorName(code_)))
        return EvaluateText();
    return std::make_unique<TConstant>(EvaluateInteger());
}

std::unique_ptr<TConstant> TDualOperandExpression::EvaluateText() {
    if (const char16_t* name = TextlessOperatorName(code_)) {
        Report(result::kTextOperand, name);
        return std::make_unique<TConstant>(std::u16string());
    }
    // The right operand's text is taken first.
    std::u16string right = right_->GetStringValue(kNoIndex);
    std::u16string left = left_->GetStringValue(kNoIndex);
    // For example "ab" + "12" gives "ab12".
    if (code_ == kOpPlus) return std::make_unique<TConstant>(left + right);
    const bool equal = left == right;
    // Equality is exact, so "A" = "a" gives 0; the result is the integer 1 or 0.
    return std::make_unique<TConstant>(int32_t{code_ == kOpEqual ? equal : !equal});
}

int32_t TDualOperandExpression::EvaluateInteger() {
    switch (code_) {
    case kOpAnd: return left_->GetIntValue(kNoIndex) != 0 && right_->GetIntValue(kNoIndex) != 0;
    case kOpOr: return left_->GetIntValue(kNoIndex) != 0 || right_->GetIntValue(kNoIndex) != 0;
    // NOT returns here, before the missing right operand is read below.
    case kOpNot: return left_->GetIntValue(kNoIndex) == 0;
    case kOpDivide:
    case kOpModulo: return Divide();
    default: break;
    }
    const int32_t left = left_->GetIntValue(kNoIndex);
    const int32_t right = right_->GetIntValue(kNoIndex);
    switch (code_) {
    case kOpBitAnd: return left & right;
    case kOpBitOr: return left | right;
    case kOpBitXor: return left ^ right;
    case kOpLess:
    case kOpGreater:
    case kOpLessOrEqual:
    case kOpGreaterOrEqual:
    case kOpEqual:
    case kOpNotEqual: return Compare(code_, left, right);
    // 2147483647 + 1 wraps to -2147483648.
    case kOpPlus: return wrapping::Add(left, right);
    case kOpMinus: return wrapping::Subtract(left, right);
    case kOpMultiply: return wrapping::Multiply(left, right);
    // The count keeps its low five bits, so 1 << 33 gives 2.
    case kOpShiftLeft: return wrapping::ShiftLeft(left, right);
    case kOpShiftRight: return wrapping::ShiftRight(left, right);
    // kOpComplement and any other code give 0.
    default: return 0;
    }
}

int32_t TDualOperandExpression::Divide() {
    // The right operand is read here and again below, so it is evaluated twice.
    if (right_->GetIntValue(kNoIndex) == 0) {
        Report(result::kDivisionByZero, u"");
        return 0;
    }
    const int32_t left = left_->GetIntValue(kNoIndex);
    const int32_t right = right_->GetIntValue(kNoIndex);
    if (right == 0) {  // the divisor changed between the two reads
        Report(result::kDivisionByZero, u"");
        return 0;
    }
    // -7 / 2 gives -3 and -7 % 2 gives -1.
    return code_ == kOpDivide ? wrapping::Divide(left, right) : wrapping::Remainder(left, right);
}

// Each read evaluates the whole subtree again; the index is ignored.
int32_t TDualOperandExpression::GetIntValue(int32_t) { return Evaluate(kNoIndex)->GetIntValue(kNoIndex); }

std::u16string TDualOperandExpression::GetStringValue(int32_t) {
    return Evaluate(kNoIndex)->GetStringValue(kNoIndex);
}

// Only + can give text; comparisons of texts give integers.
bool TDualOperandExpression::IsString() {
    return code_ == kOpPlus && (left_->IsString() || (right_ && right_->IsString()));
}

}  // namespace calvex
