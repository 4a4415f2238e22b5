/*
 * Keeps function declarations in a name-keyed map that owns them. The constructor registers each
 * built-in row through Add, which replaces any entry of the same name. A declaration counts as
 * built-in exactly when it has an evaluator, so Clear(false) keeps just those. Call runs the
 * evaluator with the context the table was built with.
 */
#include "values/FunctionTable.h"

#include "values/BuiltInFunctions.h"

namespace calvex {

TFunctionDecl::TFunctionDecl(std::u16string name, ValueType_t resultType, std::vector<ValueType_t> parameterTypes,
                             FunctionEvaluator evaluator, ScriptServices& context)
    : name_(std::move(name)),
      builtIn_(static_cast<bool>(evaluator)),
      resultType_(resultType),
      parameterTypes_(std::move(parameterTypes)),
      evaluator_(std::move(evaluator)),
      context_(context) {}

std::unique_ptr<TConstant> TFunctionDecl::Call(const ArgumentList& arguments) const {
    if (!evaluator_) return std::make_unique<TConstant>(0);
    return evaluator_(arguments, context_);
}

TFunctionTable::TFunctionTable(ScriptServices& context) : context_(context) {
    for (const BuiltInFnDescr_t& row : BuiltInFunctions())
        Add(row.name, row.resultType, row.ParameterTypes(), row.evaluator);
}

TFunctionDecl* TFunctionTable::Add(std::u16string name, ValueType_t resultType,
                                   std::vector<ValueType_t> parameterTypes, FunctionEvaluator evaluator) {
    // The declaration takes a copy of the name before the name is moved into the map key below.
    auto declaration = std::make_unique<TFunctionDecl>(name, resultType, std::move(parameterTypes),
                                                       std::move(evaluator), context_);
    // operator[] creates an empty slot for a new name; an existing entry is overwritten and freed.
    auto& slot = functions_[std::move(name)];
    slot = std::move(declaration);
    return slot.get();
}

TFunctionDecl* TFunctionTable::Find(std::u16string_view name) const {
    auto it = functions_.find(name);
    return it == functions_.end() ? nullptr : it->second.get();
}

void TFunctionTable::Clear(bool all) {
    // With all true every entry is erased.
    std::erase_if(functions_, [all](const auto& entry) { return all || !entry.second->IsBuiltIn(); });
}

}  // namespace calvex
