/*
 * Search panel rules over a ScriptDocument. Every path ends in Find, which asks the document's
 * FindText with the case setting. Enter records a new text in the history and clears the search
 * row; Step and Again continue from the document's search row.
 */
#include "editor/document/ScriptSearch.h"

#include <algorithm>

namespace editor {

SearchOutcome ScriptSearch::Find(std::string_view text, SearchDirection direction) {
    return document_.FindText(text, direction, caseSensitive_) ? SearchOutcome::Found : SearchOutcome::NotFound;
}

SearchOutcome ScriptSearch::Enter(std::string_view text) {
    if (text.empty()) return SearchOutcome::BlankText;
    // Repeating the last text leaves the history alone, and a text entered earlier is never added
    // twice.
    if (text != lastText_) {
        lastText_ = std::string(text);
        if (std::ranges::find(history_, lastText_) == history_.end()) history_.push_back(lastText_);
    }
    document_.SetSearchRow(ScriptDocument::kNoSearch);
    return Find(text, SearchDirection::Down);
}

SearchOutcome ScriptSearch::Step(std::string_view text, SearchDirection direction) {
    if (text.empty()) return SearchOutcome::NoSearch;
    return Find(text, direction);
}

SearchOutcome ScriptSearch::Again(std::string_view text) {
    if (text.empty() || document_.SearchRow() == ScriptDocument::kNoSearch) return SearchOutcome::NoSearch;
    return Find(text, SearchDirection::Down);
}

}  // namespace editor
