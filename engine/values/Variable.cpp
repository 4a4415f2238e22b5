/*
 * A variable holds either a scalar, stored through its TConstant base, or, when created as an
 * array, a map from index to entries that each keep their own integer or string. Reads go through
 * CheckIndex, which reports a missing index or an unwritten entry and makes the read return 0 or
 * empty text. The array flag is fixed at construction and decides whether reads and writes use the
 * map or the scalar. A successful write sets the variable's type to the type written.
 */
#include "values/Variable.h"

#include "platform/Text.h"
#include "values/Reporting.h"
#include "values/ResultCode.h"
#include "values/ValueText.h"

namespace calvex {
namespace {

// A string entry read as an integer goes through TextToInt, which reports non-numeric text and
// gives 0.
int32_t IntOf(const std::variant<int32_t, std::u16string>& entry) {
    if (auto* value = std::get_if<int32_t>(&entry)) return *value;
    return TextToInt(std::get<std::u16string>(entry));
}

std::u16string TextOf(const std::variant<int32_t, std::u16string>& entry) {
    // An integer entry read as text comes out in decimal, so -12 becomes "-12".
    if (auto* value = std::get_if<int32_t>(&entry)) return IntToText(*value);
    return std::get<std::u16string>(entry);
}

}  // namespace

TVariable::TVariable(std::u16string name, int32_t value, bool global, bool array)
    : TConstant(NodeKind::Variable, value), name_(std::move(name)), global_(global), array_(array) {}

TVariable::TVariable(std::u16string name, std::u16string value, bool global, bool array)
    : TConstant(NodeKind::Variable, std::move(value)), name_(std::move(name)), global_(global), array_(array) {}

bool TVariable::CheckIndex(int32_t index) {
    if (!array_) return true;
    const std::string name = platform::ToUtf8(name_);
    if (index == kNoIndex) {
        ReportMessage(ActiveServices(), result::kLocationOnly, kAbort, EngineText::kNoArrayIndex, name.c_str());
        return false;
    }
    // Only a write creates an entry; reading an index never written fails instead of giving a
    // default.
    if (!entries_.contains(index)) {
        ReportMessage(ActiveServices(), result::kLocationOnly, kAbort, EngineText::kArrayEntryUnset, name.c_str(), index);
        return false;
    }
    return true;
}

int32_t TVariable::GetIntValue(int32_t index) {
    if (!CheckIndex(index)) return 0;
    // at cannot throw here, since CheckIndex has just confirmed the entry exists.
    if (array_) return IntOf(entries_.at(index));
    return TConstant::GetIntValue(index);
}

std::u16string TVariable::GetStringValue(int32_t index) {
    if (!CheckIndex(index)) return {};
    if (array_) return TextOf(entries_.at(index));
    return TConstant::GetStringValue(index);
}

int32_t TVariable::Length() const {
    int32_t length = 0;
    // Starts at key 0 and walks the ordered map while the keys run 0, 1, 2, and so on. Entries at
    // 0, 1, 2 and 5 give 3; no entry at 0 gives 0. Negative keys sort before 0 and are never
    // counted.
    for (auto it = entries_.find(0); it != entries_.end() && it->first == length; ++it) ++length;
    return length;
}

void TVariable::SetIntValue(int32_t value, int32_t index) {
    if (array_) {
        // An array write without an index stores nothing and leaves the type unchanged.
        if (index == kNoIndex) return;
        entries_[index] = value;
    } else {
        int_ = value;
    }
    // Reached only after a store. For an array, the type follows the most recent entry written,
    // while each entry keeps its own type.
    type_ = ValueType_t::Integer;
}

void TVariable::SetStringValue(std::u16string value, int32_t index) {
    if (array_) {
        if (index == kNoIndex) return;
        entries_[index] = std::move(value);
    } else {
        text_ = std::move(value);
    }
    type_ = ValueType_t::String;
}

}  // namespace calvex
