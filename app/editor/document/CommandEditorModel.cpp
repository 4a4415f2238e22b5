/*
 * Holds the command editor's state and moves it between a command word's forms and a script line.
 * OpenForNew and OpenOnLine both go through FillForms, which resets the rows, comment and form
 * choice for a word. SelectForm then builds one row per placeholder of the chosen form's template,
 * refilling values remembered by name in keptValues_. OpenOnLine lexes an optional "#name = "
 * target and the command word, then tries the forms in order until one matches. BuildLine turns
 * the selected form's template, the target, the values and the comment back into one line.
 */
#include "editor/document/CommandEditorModel.h"

#include <algorithm>

#include "base/AppStrings.h"
#include "editor/document/BlockIndentation.h"
#include "editor/document/CommandLexer.h"
#include "editor/document/CommandLine.h"
#include "editor/document/ParameterTypes.h"
#include "editor/document/Placeholder.h"

namespace editor {

namespace {

constexpr std::string_view kExpressionWord = "EXPRESSION";
constexpr char kVariableMark = '#';

// `slot` is an index into the shared template table, taken from forms_; it is not range-checked
// here.
std::string_view TemplateOf(int slot) { return CommandTemplates()[static_cast<std::size_t>(slot)].text; }

// Index just past the "]" that closes the "[" at `open`, or of the first
// "=" after it, or the end of the line.
std::size_t PastTargetIndex(std::string_view line, std::size_t open) {
    // Brackets nest by depth: from the "[" in "#a[i] = 3" (index 2) the "]" at 4 brings the depth
    // back to 0, giving 5. An "=" ends the target at any depth: "#a[1=2" gives the index of the
    // "=".
    int depth = 0;
    for (std::size_t at = open; at < line.size(); ++at) {
        if (line[at] == '=') return at;
        if (line[at] == '[') ++depth;
        if (line[at] == ']' && --depth == 0) return at + 1;
    }
    return line.size();
}

}  // namespace

void CommandEditorModel::FillForms(const CommandWord& word) {
    rows_.clear();
    comment_.clear();
    word_ = word.word;
    flag_ = word.flag;
    // Only a word with a nonzero flag may take a target; for any other word the target is dropped.
    assignEnabled_ = word.flag != 0;
    if (!assignEnabled_) assignTo_.clear();
    forms_ = TemplatesOfWord(word.word);
    selectedForm_ = kNoForm;
    // The help context ends as that of the word's last form; a word with no forms keeps the
    // previous value.
    for (int slot : forms_) helpContext_ = CommandTemplates()[static_cast<std::size_t>(slot)].helpContext;
}

void CommandEditorModel::OpenForNew(const CommandWord& word) {
    FillForms(word);
    // For a word with no forms, SelectForm(0) leaves kNoForm and no rows.
    SelectForm(0);
    // A new command is inserted rather than replacing the line it was opened on.
    replaceMode_ = false;
}

std::vector<std::string> CommandEditorModel::FormDescriptions() const {
    std::vector<std::string> descriptions;
    for (int slot : forms_) descriptions.push_back(DescriptionOf(TemplateOf(slot)));
    return descriptions;
}

void CommandEditorModel::SelectForm(int form) {
    // Values are saved by name before the rows are rebuilt, so a value typed under "x" reappears
    // in any form that also has "x". FillForms does not clear keptValues_, so remembered names
    // carry over to the next word as well.
    for (const auto& row : rows_) keptValues_[row.name] = row.value;
    rows_.clear();
    // An out-of-range form leaves no rows and no form chosen.
    if (form < 0 || form >= static_cast<int>(forms_.size())) {
        selectedForm_ = kNoForm;
        return;
    }
    selectedForm_ = form;
    for (auto& placeholder : PlaceholdersOf(TemplateOf(forms_[static_cast<std::size_t>(form)]))) {
        const auto kept = keptValues_.find(placeholder.name);
        std::string value = kept == keptValues_.end() ? std::string() : kept->second;
        rows_.push_back({std::move(placeholder.name), std::move(value), std::move(placeholder.codes)});
    }
}

LineOpening CommandEditorModel::OpenOnLine(std::string_view line, const std::vector<CommandWord>& commandList) {
    line_ = std::string(line);
    LineCursor cursor{line_};
    std::string lexeme = NextLexeme(cursor, LexMode::Line);
    // A blank line clears only the rows and the word; the forms, target and comment of the last
    // opening stay.
    if (lexeme.empty()) {
        rows_.clear();
        word_.clear();
        return LineOpening::Nothing;
    }
    assignTo_.clear();
    commandStart_ = 0;
    // A lone "#" is not taken as a target.
    if (lexeme.size() > 1 && lexeme.front() == kVariableMark) {
        assignTo_ = lexeme;
        std::string next = NextLexeme(cursor, LexMode::Line, lexeme);
        if (next == "[") {
            // Reached only when the index is its own lexeme, as in "#a [i] = 3": "[" starts at 3,
            // the target becomes "#a[i]" without the blank, and lexing resumes at 6.
            const std::size_t end = PastTargetIndex(line_, cursor.lexemeStart);
            assignTo_ += line_.substr(cursor.lexemeStart, end - cursor.lexemeStart);
            cursor.pos = end;
            next = NextLexeme(cursor, LexMode::Line, next);
        }
        if (next != "=") return LineOpening::Nothing;
        // The statement begins just past the "=", before any blanks that follow it.
        commandStart_ = cursor.pos;
        lexeme = NextLexeme(cursor, LexMode::Line, next);
    }
    // Words are compared ignoring ASCII case, so "Move" finds "MOVE".
    const auto sameWord = [&](const CommandWord& item) { return AsciiLower(item.word) == AsciiLower(lexeme); };
    auto item = std::ranges::find_if(commandList, sameWord);
    if (item == commandList.end() && !assignTo_.empty())
        item = std::ranges::find(commandList, kExpressionWord, &CommandWord::word);
    if (item == commandList.end()) {
        assignEnabled_ = false;
        return LineOpening::Nothing;
    }
    // FillForms drops the target for a word with flag 0, so the target read from the line is saved
    // and put back; such a line keeps its target while AssignEnabled stays false.
    const std::string target = assignTo_;
    FillForms(*item);
    assignTo_ = target;
    replaceMode_ = true;
    for (int form = 0; form < static_cast<int>(forms_.size()); ++form) {
        // The first form that matches wins and stays selected by MatchForm.
        if (MatchForm(form)) {
            assignEnabled_ = flag_ != 0;
            return LineOpening::Matched;
        }
    }
    // When no form matches, the last form tried stays selected with the values read under it,
    // until MatchChosenForm is called.
    assignEnabled_ = false;
    return LineOpening::ChooseForm;
}

bool CommandEditorModel::MatchForm(int form) {
    SelectForm(form);
    MatchProgress progress;
    // The matcher starts from the rows' current values, kept ones included, and its values are
    // written back row by row in placeholder order.
    for (const auto& row : rows_) progress.values.push_back(row.value);
    const bool matched =
        editor::MatchForm(line_, commandStart_, TemplateOf(forms_[static_cast<std::size_t>(form)]), progress);
    for (std::size_t row = 0; row < rows_.size(); ++row) rows_[row].value = progress.values[row];
    // A comment found on the line replaces the current one; a line without one leaves the current
    // comment in place.
    if (!progress.comment.empty()) comment_ = progress.comment;
    return matched;
}

void CommandEditorModel::MatchChosenForm(int form) {
    // An out-of-range form changes nothing, not even the selection.
    if (form >= 0 && form < static_cast<int>(forms_.size())) MatchForm(form);
}

void CommandEditorModel::SetValue(int row, std::string value) {
    if (ValidRow(row)) rows_[static_cast<std::size_t>(row)].value = std::move(value);
}

bool CommandEditorModel::RowAccepts(int row) const {
    if (!ValidRow(row)) return false;
    const auto& parameter = rows_[static_cast<std::size_t>(row)];
    return ValueAccepted(parameter.codes, parameter.value);
}

std::string CommandEditorModel::RowHint(int row) const {
    // A row without type codes gets no hint.
    if (!ValidRow(row) || rows_[static_cast<std::size_t>(row)].codes.empty()) return {};
    const auto& parameter = rows_[static_cast<std::size_t>(row)];
    return AppStrings().Format(AppText::kTypeHint, parameter.name.c_str(), TypeDescription(parameter.codes).c_str());
}

std::string CommandEditorModel::RowError(int row) const {
    if (!ValidRow(row)) return {};
    const auto& parameter = rows_[static_cast<std::size_t>(row)];
    // Unlike RowHint, this formats a message even for a row without codes.
    return AppStrings().Format(AppText::kUnexpectedValue, parameter.name.c_str(),
                               TypeDescription(parameter.codes).c_str());
}

std::vector<std::string> CommandEditorModel::PickList(int row) const {
    if (!ValidRow(row)) return {};
    return EnumValues(rows_[static_cast<std::size_t>(row)].codes);
}

std::optional<int> CommandEditorModel::FirstRefusedRow() const {
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row)
        if (!RowAccepts(row)) return row;
    return std::nullopt;
}

std::optional<std::string> CommandEditorModel::BuildLine() const {
    if (selectedForm_ == kNoForm) return std::nullopt;
    std::vector<std::string> values;
    for (const auto& row : rows_) values.push_back(row.value);
    // The values go in row order, which is the template's placeholder order.
    return editor::BuildLine(TemplateOf(forms_[static_cast<std::size_t>(selectedForm_)]), assignTo_, values, comment_);
}

}  // namespace editor
