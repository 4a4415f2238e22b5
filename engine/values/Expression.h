// Expression trees: every statement argument is a tree of nodes that is
// evaluated anew each time the statement runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "values/ValueType.h"

namespace calvex {

class TConstant;

enum class NodeKind : int32_t {
    Dual = 0,
    Constant = 1,
    Variable = 2,
    VariableReference = 3,
    SingleOperand = 4,
    FunctionCall = 7,
};

// Selects no entry of an array variable.
constexpr int32_t kNoIndex = -1;

class TExpression {
public:
    virtual ~TExpression() = default;
    TExpression(const TExpression&) = delete;
    TExpression& operator=(const TExpression&) = delete;

    // A new constant holding the node's current value and type.
    virtual std::unique_ptr<TConstant> Evaluate(int32_t index) = 0;
    virtual int32_t GetIntValue(int32_t index) = 0;
    virtual std::u16string GetStringValue(int32_t index) = 0;
    virtual bool IsString() = 0;

    // The value a TEST or RUN statement measured, seen by single-operand
    // comparisons below this node.
    void SetReferenceValue(int32_t value) { referenceValue_ = value; }
    int32_t ReferenceValue() const { return referenceValue_; }
    NodeKind Kind() const { return kind_; }

protected:
    explicit TExpression(NodeKind kind, ValueType_t type = ValueType_t::Integer) : kind_(kind), type_(type) {}

    NodeKind kind_;
    ValueType_t type_;
    int32_t referenceValue_ = 0;
};

using ExpressionPtr = std::unique_ptr<TExpression>;

// A literal or computed value. The index argument is ignored.
class TConstant : public TExpression {
public:
    explicit TConstant(int32_t value) : TExpression(NodeKind::Constant, ValueType_t::Integer), int_(value) {}
    explicit TConstant(std::u16string text)
        : TExpression(NodeKind::Constant, ValueType_t::String), text_(std::move(text)) {}
    // Copies type and scalar value.
    TConstant(const TConstant& other);

    std::unique_ptr<TConstant> Evaluate(int32_t index) override;
    int32_t GetIntValue(int32_t index) override;
    std::u16string GetStringValue(int32_t index) override;
    bool IsString() override { return type_ == ValueType_t::String; }

    ValueType_t Type() const { return type_; }

protected:
    TConstant(NodeKind kind, int32_t value) : TExpression(kind, ValueType_t::Integer), int_(value) {}
    TConstant(NodeKind kind, std::u16string text)
        : TExpression(kind, ValueType_t::String), text_(std::move(text)) {}

    int32_t int_ = 0;
    std::u16string text_;
};

}  // namespace calvex
