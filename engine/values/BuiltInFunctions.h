// The thirteen functions every script can call.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "values/FunctionTable.h"

namespace calvex {

struct BuiltInFnDescr_t {
    const char16_t* name;
    std::unique_ptr<TConstant> (*evaluator)(const ArgumentList&, ScriptServices&);
    ValueType_t resultType;
    int32_t parameterCount;
    std::array<ValueType_t, 5> parameterTypes;

    std::vector<ValueType_t> ParameterTypes() const {
        return {parameterTypes.begin(), parameterTypes.begin() + parameterCount};
    }
};

std::span<const BuiltInFnDescr_t> BuiltInFunctions();

}  // namespace calvex
