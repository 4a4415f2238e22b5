// Declarations of the functions a script may call, by exact name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "values/Expression.h"

namespace calvex {

class ScriptServices;

using ArgumentList = std::vector<ExpressionPtr>;
using FunctionEvaluator = std::function<std::unique_ptr<TConstant>(const ArgumentList&, ScriptServices&)>;

class TFunctionDecl {
public:
    TFunctionDecl(std::u16string name, ValueType_t resultType, std::vector<ValueType_t> parameterTypes,
                  FunctionEvaluator evaluator, ScriptServices& context);

    // The evaluator's result; the integer 0 without an evaluator.
    std::unique_ptr<TConstant> Call(const ArgumentList& arguments) const;

    const std::u16string& Name() const { return name_; }
    bool IsBuiltIn() const { return builtIn_; }
    ValueType_t ResultType() const { return resultType_; }
    size_t ParameterCount() const { return parameterTypes_.size(); }

private:
    std::u16string name_;
    bool builtIn_;
    ValueType_t resultType_;
    std::vector<ValueType_t> parameterTypes_;
    FunctionEvaluator evaluator_;
    ScriptServices& context_;
};

class TFunctionTable {
public:
    // Registers the built-in functions with `context`.
    explicit TFunctionTable(ScriptServices& context);

    // A name already present is replaced.
    TFunctionDecl* Add(std::u16string name, ValueType_t resultType, std::vector<ValueType_t> parameterTypes,
                       FunctionEvaluator evaluator);
    TFunctionDecl* Find(std::u16string_view name) const;
    // all false keeps the built-ins.
    void Clear(bool all);

    size_t Size() const { return functions_.size(); }

private:
    ScriptServices& context_;
    std::map<std::u16string, std::unique_ptr<TFunctionDecl>, std::less<>> functions_;
};

}  // namespace calvex
