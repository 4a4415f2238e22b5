// Values listed with commas; all of the first value's type.
#pragma once

#include <vector>

#include "values/Expression.h"
#include "values/SetOfValues.h"

namespace calvex {

class TSetOfEnums : public TSetOfValues {
public:
    explicit TSetOfEnums(ExpressionPtr first);

    // Appends `element` when it has the first value's type; otherwise reports
    // it and drops it.
    bool Add(ExpressionPtr element);

    bool IsString() override;
    bool GetFirstInt(int32_t& out) override;
    bool GetFirstString(std::u16string& out) override;
    bool GetNextInt(int32_t& out) override;
    bool GetNextString(std::u16string& out) override;
    bool GetLastInt(int32_t& out) override;
    bool GetLastString(std::u16string& out) override;

    size_t Size() const { return elements_.size(); }

private:
    // The element to read, or null when there is none. First and Next move
    // the walk cursor; Next stops at the end.
    TExpression* First();
    TExpression* Next();
    TExpression* Last() const;

    std::vector<ExpressionPtr> elements_;
    size_t cursor_ = 0;
};

}  // namespace calvex
