// The script's variables by exact (case-sensitive) name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "values/Variable.h"

namespace calvex {

class TSymbolTable {
public:
    TVariable* Find(std::u16string_view name) const;

    // A name already present is replaced (the old variable is released).
    TVariable* AddIntVariable(std::u16string name, int32_t value, bool global, bool array);
    TVariable* AddStringVariable(std::u16string name, std::u16string value, bool global, bool array);

    // all false keeps the GLOBAL variables; all true deletes every variable.
    void Clear(bool all);

    // Adds a non-global variable (an array when index is not -1) or sets the
    // existing one at index.
    void DefineIntSymbol(std::u16string_view name, int32_t value, int32_t index);
    void DefineStringSymbol(std::u16string_view name, std::u16string value, int32_t index);

    size_t Size() const { return variables_.size(); }

private:
    TVariable* Insert(std::unique_ptr<TVariable> variable);

    std::map<std::u16string, std::unique_ptr<TVariable>, std::less<>> variables_;
};

}  // namespace calvex
