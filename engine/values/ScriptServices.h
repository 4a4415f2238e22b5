// What the value model needs of the interpreter. TInterpreter implements it;
// tests use a small fake.
#pragma once

#include <string>
#include <string_view>

namespace calvex {

class TVariable;
class TFunctionDecl;

class ScriptServices {
public:
    virtual ~ScriptServices() = default;

    // Logs `text` as it is (no interpolation).
    virtual void Log(std::u16string_view text, int level) = 0;
    // TInterpreter::ReportError without a statement.
    virtual void ReportError(int kind, int code, std::u16string_view text) = 0;

    virtual TVariable* FindVariable(std::u16string_view name) = 0;
    virtual TFunctionDecl* FindFunction(std::u16string_view name) = 0;

    virtual bool CheckLimit(int32_t value, std::u16string_view name) = 0;
    virtual bool GetLowLimit(std::u16string_view name, int32_t& value) = 0;
    virtual bool GetHighLimit(std::u16string_view name, int32_t& value) = 0;
    virtual void SetLowLimitSymbols(std::u16string_view name, int32_t value) = 0;
    virtual void SetHighLimitSymbols(std::u16string_view name, int32_t value) = 0;

    // Interpolation in text mode; 0 on failure (already reported).
    virtual int ExpandString(std::u16string& text) = 0;
};

// The services of the one interpreter of the process. Values that have no
// interpreter of their own (constants, variables, value sets) report through
// them; while none is set, such reports are dropped.
void SetActiveServices(ScriptServices* services);
ScriptServices* ActiveServices();

}  // namespace calvex
