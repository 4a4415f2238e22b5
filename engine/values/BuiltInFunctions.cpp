/*
 * Built-in script functions and their descriptor table. Each evaluator takes the argument list and
 * the script services, reads arguments by position (a missing one reads as 0 or the empty string),
 * and returns a new integer or string constant. Row builds a descriptor at compile time from a
 * name, an evaluator, a result type and a parameter type list, and BuiltInFunctions exposes the
 * table as a span. The limit functions also set symbols through the services when a limit is
 * found.
 */
#include "values/BuiltInFunctions.h"

#include <algorithm>
#include <initializer_list>

#include "values/CaseMapping.h"
#include "values/IntegerArithmetic.h"
#include "values/ScriptServices.h"

namespace calvex {
namespace {

using Result = std::unique_ptr<TConstant>;
// Short aliases keep each table row on one line.
constexpr ValueType_t I = ValueType_t::Integer;
constexpr ValueType_t S = ValueType_t::String;

// An evaluator reads only the arguments it has (a call with too few was
// reported when it was bound).
int32_t IntArg(const ArgumentList& args, size_t i) { return i < args.size() ? args[i]->GetIntValue(kNoIndex) : 0; }
// A missing argument reads as the empty string, just as IntArg gives 0.
std::u16string TextArg(const ArgumentList& args, size_t i) {
    return i < args.size() ? args[i]->GetStringValue(kNoIndex) : std::u16string();
}

Result Int(int32_t value) { return std::make_unique<TConstant>(value); }
Result Text(std::u16string value) { return std::make_unique<TConstant>(std::move(value)); }

// Blanks and control characters.
bool IsTrimmed(char16_t c) { return c <= u' '; }

// Removes leading characters at or below the space character, so all-blank text becomes empty.
std::u16string TrimLeft(std::u16string text) {
    auto first = std::find_if_not(text.begin(), text.end(), IsTrimmed);
    text.erase(text.begin(), first);
    return text;
}

std::u16string TrimRight(std::u16string text) {
    auto last = std::find_if_not(text.rbegin(), text.rend(), IsTrimmed);
    // `last.base()` points just past the last kept character, and erasing from there drops the
    // tail, so "ab  " becomes "ab".
    text.erase(last.base(), text.end());
    return text;
}

Result Abs(const ArgumentList& a, ScriptServices&) { return Int(wrapping::Abs(IntArg(a, 0))); }

Result Min(const ArgumentList& a, ScriptServices&) {
    const int32_t x = IntArg(a, 0), y = IntArg(a, 1);
    return Int(std::min(x, y));
}

Result Max(const ArgumentList& a, ScriptServices&) {
    const int32_t x = IntArg(a, 0), y = IntArg(a, 1);
    return Int(std::max(x, y));
}

Result StrLen(const ArgumentList& a, ScriptServices&) { return Int(static_cast<int32_t>(TextArg(a, 0).size())); }

// Positions are 1-based, and a start below 1 counts as 1. So ("hello", 2, 3) gives "ell" and
// ("hello", 0, 2) gives "he". A start past the end or a count below 1 gives "". substr clamps a
// count that runs past the end, so ("hello", 4, 10) gives "lo".
Result Substring(const ArgumentList& a, ScriptServices&) {
    const std::u16string text = TextArg(a, 0);
    // Held as int64_t so the comparison with the text's size is made in a wide signed type.
    const int64_t start = std::max<int32_t>(IntArg(a, 1), 1);
    const int32_t count = IntArg(a, 2);
    if (static_cast<int64_t>(text.size()) < start || count < 1) return Text(u"");
    return Text(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
}

Result Trim(const ArgumentList& a, ScriptServices&) { return Text(TrimRight(TrimLeft(TextArg(a, 0)))); }
Result TrimLeftFn(const ArgumentList& a, ScriptServices&) { return Text(TrimLeft(TextArg(a, 0))); }
Result TrimRightFn(const ArgumentList& a, ScriptServices&) { return Text(TrimRight(TextArg(a, 0))); }
Result LowerCase(const ArgumentList& a, ScriptServices&) { return Text(ToLowerText(TextArg(a, 0))); }
Result UpperCase(const ArgumentList& a, ScriptServices&) { return Text(ToUpperText(TextArg(a, 0))); }

Result Evaluate(const ArgumentList& a, ScriptServices& interpreter) {
    std::u16string text = TextArg(a, 0);
    // ExpandString rewrites the text in place, and the expanded text is the result.
    interpreter.ExpandString(text);
    return Text(std::move(text));
}

Result LowLimit(const ArgumentList& a, ScriptServices& interpreter) {
    const std::u16string name = TextArg(a, 0);
    int32_t value = 0;
    // An unknown name gives 0 and sets no symbols.
    if (!interpreter.GetLowLimit(name, value)) return Int(0);
    interpreter.SetLowLimitSymbols(name, value);
    return Int(value);
}

Result HighLimit(const ArgumentList& a, ScriptServices& interpreter) {
    const std::u16string name = TextArg(a, 0);
    int32_t value = 0;
    if (!interpreter.GetHighLimit(name, value)) return Int(0);
    interpreter.SetHighLimitSymbols(name, value);
    return Int(value);
}

// The parameter count is the length of the type list; the places after it stay 0.
constexpr BuiltInFnDescr_t Row(const char16_t* name, decltype(BuiltInFnDescr_t::evaluator) evaluator,
                               ValueType_t resultType, std::initializer_list<ValueType_t> parameterTypes) {
    BuiltInFnDescr_t row{name, evaluator, resultType, static_cast<int32_t>(parameterTypes.size()), {}};
    std::copy(parameterTypes.begin(), parameterTypes.end(), row.parameterTypes.begin());
    return row;
}

// A constexpr table, so every row is built at compile time. Its order is the order
// BuiltInFunctions returns.
constexpr BuiltInFnDescr_t kBuiltIns[] = {
    Row(u"abs", Abs, I, {I}),
    Row(u"min", Min, I, {I, I}),
    Row(u"max", Max, I, {I, I}),
    Row(u"strlen", StrLen, I, {S}),
    Row(u"substring", Substring, S, {S, I, I}),
    Row(u"trim", Trim, S, {S}),
    Row(u"trimleft", TrimLeftFn, S, {S}),
    Row(u"trimright", TrimRightFn, S, {S}),
    Row(u"lowercase", LowerCase, S, {S}),
    Row(u"uppercase", UpperCase, S, {S}),
    Row(u"evaluate", Evaluate, S, {S}),
    Row(u"lowlimit", LowLimit, I, {S}),
    Row(u"highlimit", HighLimit, I, {S}),
};

}  // namespace

// A span over the static table, which stays valid for the whole program.
std::span<const BuiltInFnDescr_t> BuiltInFunctions() { return kBuiltIns; }

}  // namespace calvex
