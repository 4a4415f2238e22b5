/*
 * Holds a comma list of FOR values as owned expressions, all of one type: the type of whichever
 * element went in first. Add checks each new element against the front element and reports a
 * mismatch instead of storing it. First and Next share one cursor, so a walk must begin with a
 * GetFirst call before any GetNext call; Last reads the end without moving the cursor. The typed
 * getters read each element with its own GetIntValue or GetStringValue and no index.
 */
#include "values/SetOfEnums.h"

#include "platform/Text.h"
#include "values/Reporting.h"
#include "values/ResultCode.h"

namespace calvex {
namespace {

// Reads `element` into `out`; false when there is none.
bool Read(TExpression* element, int32_t& out) {
    if (!element) return false;
    out = element->GetIntValue(kNoIndex);
    return true;
}

bool Read(TExpression* element, std::u16string& out) {
    if (!element) return false;
    out = element->GetStringValue(kNoIndex);
    return true;
}

}  // namespace

TSetOfEnums::TSetOfEnums(ExpressionPtr first) {
    if (first) elements_.push_back(std::move(first));
}

bool TSetOfEnums::Add(ExpressionPtr element) {
    if (!element) return false;
    // An empty set accepts any element, and that element then fixes the type. For example, after 3
    // is stored, adding "a" is refused and adding 7 is appended.
    if (elements_.empty() || element->IsString() == elements_.front()->IsString()) {
        elements_.push_back(std::move(element));
        return true;
    }
    // The message depends on the rejected element's type. A string offered to an integer set gets
    // kEnumNotInteger with its text; an integer offered to a string set gets kEnumNotString with
    // its number.
    if (element->IsString())
        ReportMessage(ActiveServices(), result::kLocationOnly, kAbort, EngineText::kEnumNotInteger,
                      platform::ToUtf8(element->GetStringValue(kNoIndex)).c_str());
    else
        ReportMessage(ActiveServices(), result::kLocationOnly, kAbort, EngineText::kEnumNotString, element->GetIntValue(kNoIndex));
    return false;
}

// An empty set answers false, so it counts as an integer set.
bool TSetOfEnums::IsString() { return !elements_.empty() && elements_.front()->IsString(); }

TExpression* TSetOfEnums::First() {
    cursor_ = 0;
    return elements_.empty() ? nullptr : elements_.front().get();
}

TExpression* TSetOfEnums::Next() {
    // Once the cursor reaches the size it stays there, so further Next calls keep returning null.
    // With 2 elements, First sets 0, Next moves to 1, and the next Next makes the cursor 2 and
    // returns null; later calls stop at the first test.
    if (cursor_ >= elements_.size() || ++cursor_ >= elements_.size()) return nullptr;
    return elements_[cursor_].get();
}

TExpression* TSetOfEnums::Last() const { return elements_.empty() ? nullptr : elements_.back().get(); }

bool TSetOfEnums::GetFirstInt(int32_t& out) { return Read(First(), out); }
bool TSetOfEnums::GetFirstString(std::u16string& out) { return Read(First(), out); }
bool TSetOfEnums::GetNextInt(int32_t& out) { return Read(Next(), out); }
bool TSetOfEnums::GetNextString(std::u16string& out) { return Read(Next(), out); }
bool TSetOfEnums::GetLastInt(int32_t& out) { return Read(Last(), out); }
bool TSetOfEnums::GetLastString(std::u16string& out) { return Read(Last(), out); }

}  // namespace calvex
