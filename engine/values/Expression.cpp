/*
 * A TConstant's stored type decides whether a read returns the stored value or converts it with
 * TextToInt or IntToText.
 */
#include "values/Expression.h"

#include "values/ValueText.h"

namespace calvex {

TConstant::TConstant(const TConstant& other)
    : TExpression(NodeKind::Constant, other.type_), int_(other.int_), text_(other.text_) {}

// A fresh copy, so the caller owns it without touching this literal.
std::unique_ptr<TConstant> TConstant::Evaluate(int32_t) { return std::make_unique<TConstant>(*this); }

int32_t TConstant::GetIntValue(int32_t) {
    return type_ == ValueType_t::String ? TextToInt(text_) : int_;
}

std::u16string TConstant::GetStringValue(int32_t) {
    return type_ == ValueType_t::String ? text_ : IntToText(int_);
}

}  // namespace calvex
