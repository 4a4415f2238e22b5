// A script variable: one integer or text, or for an array variable a sparse
// set of entries keyed by any index but -1.
#pragma once

#include <map>
#include <variant>

#include "values/Expression.h"

namespace calvex {

class TVariable : public TConstant {
public:
    TVariable(std::u16string name, int32_t value, bool global, bool array);
    TVariable(std::u16string name, std::u16string value, bool global, bool array);

    // Reports and fails for an array variable read without an index or at an
    // entry never written; a scalar variable passes every index.
    bool CheckIndex(int32_t index);

    // Evaluate is TConstant's: a copy of the scalar value and type.
    int32_t GetIntValue(int32_t index) override;
    std::u16string GetStringValue(int32_t index) override;

    virtual void SetIntValue(int32_t value, int32_t index);
    virtual void SetStringValue(std::u16string value, int32_t index);

    const std::u16string& Name() const { return name_; }
    bool IsGlobal() const { return global_; }
    bool IsArray() const { return array_; }
    // An array's entries written one after the other from index 0: the
    // count before the first gap.
    int32_t Length() const;

private:
    // Each entry keeps the type it was written with, so a variable whose type
    // changes still reads every entry correctly.
    using Entry = std::variant<int32_t, std::u16string>;

    std::map<int32_t, Entry> entries_;
    std::u16string name_;
    bool global_;
    bool array_;
};

}  // namespace calvex
