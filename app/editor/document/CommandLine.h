// A script line against a statement form: reading the form's values out of
// the line, and writing the line back from them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

struct MatchProgress {
    // One per placeholder of the form; a match overwrites those it reaches.
    std::vector<std::string> values;
    // Text after the statement, set when the line goes on past the form.
    std::string comment;
    // The lexeme read from the line last.
    std::string lastLexeme;
};

// Reads the line from `commandStart` against the template; true when the
// line has the form (the values found up to where it departs are kept
// either way).
bool MatchForm(std::string_view line, std::size_t commandStart, std::string_view templateText, MatchProgress& progress);

// The line of the form with its values (one per placeholder), assigned to
// `assignTo` when that is not blank (a name without "#" gets one), followed
// by " //" and the comment when the comment is not blank. An EXPRESSION form
// without a target makes no line.
std::optional<std::string> BuildLine(std::string_view templateText, std::string_view assignTo,
                                     const std::vector<std::string>& values, std::string_view comment);

}  // namespace editor
