// The search panel's rules over a script document, without widgets: the
// texts searched since the editor was built, Enter starting at the first
// line, the arrows and Find again continuing from the last match or click.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/document/ScriptDocument.h"

namespace editor {

enum class SearchOutcome {
    Found,
    NotFound,
    // Enter with an empty search box.
    BlankText,
    // Nothing to search with, or Find again before any search.
    NoSearch,
};

class ScriptSearch {
public:
    explicit ScriptSearch(ScriptDocument& document) : document_(document) {}

    // Enter in the search box: remembers the text once, starts at the top.
    SearchOutcome Enter(std::string_view text);
    // The up and down arrows: continue from the last match or click.
    SearchOutcome Step(std::string_view text, SearchDirection direction);
    // F3: downward, only after a search or a click left a row.
    SearchOutcome Again(std::string_view text);

    void SetCaseSensitive(bool on) { caseSensitive_ = on; }
    bool CaseSensitive() const { return caseSensitive_; }
    const std::vector<std::string>& History() const { return history_; }
    const std::string& LastText() const { return lastText_; }

private:
    SearchOutcome Find(std::string_view text, SearchDirection direction);

    ScriptDocument& document_;
    std::vector<std::string> history_;
    std::string lastText_;
    bool caseSensitive_ = false;
};

}  // namespace editor
