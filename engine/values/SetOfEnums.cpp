#include "values/SetOfEnums.h"

#include "interpreter/ResultCodes.h"
#include "values/Reporting.h"

namespace calvex {

TSetOfEnums::TSetOfEnums(ExpressionPtr first) {
    if (first) elements_.push_back(std::move(first));
}

bool TSetOfEnums::Add(ExpressionPtr element) {
    if (!element) return false;
    if (elements_.empty() || element->IsString() == elements_.front()->IsString()) {
        elements_.push_back(std::move(element));
        return true;
    }
    if (element->IsString())
        ReportMessage(ActiveServices(), result::kLocationOnly, kAbort, 40162,
                      platform::ToUtf8(element->GetStringValue(kNoIndex)).c_str());
    else
        ReportMessage(ActiveServices(), result::kLocationOnly, kAbort, 40163, element->GetIntValue(kNoIndex));
    return false;
}

bool TSetOfEnums::IsString() { return !elements_.empty() && elements_.front()->IsString(); }

bool TSetOfEnums::GetFirstInt(int32_t& out) {
    cursor_ = 0;
    if (elements_.empty()) return false;
    out = elements_.front()->GetIntValue(kNoIndex);
    return true;
}

bool TSetOfEnums::GetFirstString(std::u16string& out) {
    cursor_ = 0;
    if (elements_.empty()) return false;
    out = elements_.front()->GetStringValue(kNoIndex);
    return true;
}

bool TSetOfEnums::GetNextInt(int32_t& out) {
    if (cursor_ >= elements_.size() || ++cursor_ >= elements_.size()) return false;
    out = elements_[cursor_]->GetIntValue(kNoIndex);
    return true;
}

bool TSetOfEnums::GetNextString(std::u16string& out) {
    if (cursor_ >= elements_.size() || ++cursor_ >= elements_.size()) return false;
    out = elements_[cursor_]->GetStringValue(kNoIndex);
    return true;
}

bool TSetOfEnums::GetLastInt(int32_t& out) {
    if (elements_.empty()) return false;
    out = elements_.back()->GetIntValue(kNoIndex);
    return true;
}

bool TSetOfEnums::GetLastString(std::u16string& out) {
    if (elements_.empty()) return false;
    out = elements_.back()->GetStringValue(kNoIndex);
    return true;
}

}  // namespace calvex
