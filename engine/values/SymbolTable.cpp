/*
 * Owns every variable in a name-ordered map whose transparent comparator lets Find take a string
 * view without building a string. The Add functions replace any variable of the same name. The
 * Define functions update an existing variable in place or create a non-global one. Clear removes
 * either the non-global variables or all of them.
 */
#include "values/SymbolTable.h"

namespace calvex {

TVariable* TSymbolTable::Find(std::u16string_view name) const {
    auto it = variables_.find(name);
    return it == variables_.end() ? nullptr : it->second.get();
}

TVariable* TSymbolTable::Insert(std::unique_ptr<TVariable> variable) {
    // The name is read before the variable is moved into the slot. operator[] creates an empty
    // slot for a new name, and assigning over an existing slot destroys the variable it held.
    auto& slot = variables_[variable->Name()];
    slot = std::move(variable);
    return slot.get();
}

TVariable* TSymbolTable::AddIntVariable(std::u16string name, int32_t value, bool global, bool array) {
    return Insert(std::make_unique<TVariable>(std::move(name), value, global, array));
}

TVariable* TSymbolTable::AddStringVariable(std::u16string name, std::u16string value, bool global, bool array) {
    return Insert(std::make_unique<TVariable>(std::move(name), std::move(value), global, array));
}

void TSymbolTable::Clear(bool all) {
    // The GLOBAL flag decides whether a variable survives only when all is false.
    std::erase_if(variables_, [all](const auto& entry) { return all || !entry.second->IsGlobal(); });
}

void TSymbolTable::DefineIntSymbol(std::u16string_view name, int32_t value, int32_t index) {
    // An existing variable keeps its own array and global flags. A new one becomes an array
    // exactly when index is not kNoIndex.
    if (TVariable* variable = Find(name))
        variable->SetIntValue(value, index);
    else
        AddIntVariable(std::u16string(name), value, false, index != kNoIndex);
}

void TSymbolTable::DefineStringSymbol(std::u16string_view name, std::u16string value, int32_t index) {
    if (TVariable* variable = Find(name))
        variable->SetStringValue(std::move(value), index);
    else
        AddStringVariable(std::u16string(name), std::move(value), false, index != kNoIndex);
}

}  // namespace calvex
