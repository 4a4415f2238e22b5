// The interpreter's services for value-model tests: real symbol and function
// tables, recorded log lines and error reports, limits in a small map.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "interpreter/StringExpander.h"
#include "platform/Text.h"
#include "values/FunctionTable.h"
#include "values/ScriptServices.h"
#include "values/SymbolTable.h"

namespace calvex::test {

// One Log call, kept with its level for comparison in tests.
struct LoggedLine {
    std::string text;  // UTF-8 for readable test failures
    int level;
};

// One ReportError call, with its text converted to UTF-8.
struct ReportedError {
    int kind;
    int code;
    std::string text;
};

// An absent bound leaves that side open: CheckLimit skips it, while GetLowLimit and GetHighLimit
// report it as missing.
struct Limit {
    std::optional<int32_t> low;
    std::optional<int32_t> high;
};

class FakeServices : public ScriptServices {
public:
    // Registers this instance through SetActiveServices and passes itself to the function table;
    // the destructor sets the active services back to null.
    FakeServices() : functions(*this) { SetActiveServices(this); }
    ~FakeServices() override { SetActiveServices(nullptr); }

    // Log lines and errors are kept in call order for tests to inspect; Forget clears both.
    void Log(std::u16string_view text, int level) override { logs.push_back({platform::ToUtf8(text), level}); }
    void ReportError(int kind, int code, std::u16string_view text) override {
        errors.push_back({kind, code, platform::ToUtf8(text)});
    }
    TVariable* FindVariable(std::u16string_view name) override { return symbols.Find(name); }
    TFunctionDecl* FindFunction(std::u16string_view name) override { return functions.Find(name); }

    // An unknown name fails and reports code 39; each bound that is present must hold inclusively.
    bool CheckLimit(int32_t value, std::u16string_view name) override {
        const Limit* l = FindLimit(name);
        return l && (!l->low || *l->low <= value) && (!l->high || value <= *l->high);
    }
    // A missing low bound reports code 40, and a missing high bound reports 41.
    bool GetLowLimit(std::u16string_view name, int32_t& value) override {
        return Get(name, &Limit::low, 40, value);
    }
    bool GetHighLimit(std::u16string_view name, int32_t& value) override {
        return Get(name, &Limit::high, 41, value);
    }
    void SetLowLimitSymbols(std::u16string_view name, int32_t value) override {
        // Index -1 defines these symbols as scalars, replacing or setting any earlier value.
        symbols.DefineStringSymbol(u"_LIMIT_NAME_", std::u16string(name), -1);
        symbols.DefineIntSymbol(u"_LOW_LIMIT_", value, -1);
    }
    void SetHighLimitSymbols(std::u16string_view name, int32_t value) override {
        symbols.DefineStringSymbol(u"_LIMIT_NAME_", std::u16string(name), -1);
        symbols.DefineIntSymbol(u"_HIGH_LIMIT_", value, -1);
    }
    // Text mode only, with no byte buffer.
    int ExpandString(std::u16string& text) override { return calvex::ExpandString(text, false, nullptr, *this); }

    std::vector<int> ErrorCodes() const {
        std::vector<int> codes;
        for (const auto& e : errors) codes.push_back(e.code);
        return codes;
    }
    void Forget() {
        logs.clear();
        errors.clear();
    }

    TSymbolTable symbols;
    TFunctionTable functions;
    std::map<std::u16string, Limit> limits;
    std::vector<LoggedLine> logs;
    std::vector<ReportedError> errors;

private:
    // The limit of `name`; an unknown name is reported with code 39.
    const Limit* FindLimit(std::u16string_view name) {
        auto it = limits.find(std::u16string(name));
        if (it != limits.end()) return &it->second;
        ReportError(0, 39, name);
        return nullptr;
    }

    // bound is a pointer to member that selects low or high, so one routine serves both getters;
    // on any failure value is left unchanged.
    bool Get(std::u16string_view name, std::optional<int32_t> Limit::*bound, int missingCode, int32_t& value) {
        const Limit* l = FindLimit(name);
        if (!l) return false;
        if (!(l->*bound)) {
            ReportError(0, missingCode, name);
            return false;
        }
        value = *(l->*bound);
        return true;
    }
};

}  // namespace calvex::test
