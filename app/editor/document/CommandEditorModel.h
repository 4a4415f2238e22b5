// What the command editor dialog holds, without widgets: the chosen command
// word and its forms, the parameter rows of the chosen form with their type
// codes, the assignment target and the comment; opening on a script line,
// checking the values and building the line back.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/document/CommandTemplates.h"

namespace editor {

struct ParameterRow {
    std::string name;
    std::string value;
    std::string codes;
    bool operator==(const ParameterRow&) const = default;
};

enum class LineOpening {
    // Empty line, unknown word, or an assignment without "=".
    Nothing,
    // A form matched; its values are in the rows.
    Matched,
    // No form matched: the user picks the form to take values from.
    ChooseForm,
};

class CommandEditorModel {
public:
    static constexpr int kNoForm = -1;

    // The forms of the word, the first one chosen: for a new command.
    void OpenForNew(const CommandWord& word);
    // Reads the line: its target, its word among `commandList`, and the
    // first of the word's forms that the line has.
    LineOpening OpenOnLine(std::string_view line, const std::vector<CommandWord>& commandList);
    // After ChooseForm: takes the values the line has up to where it departs
    // from the chosen form.
    void MatchChosenForm(int form);

    const std::string& Word() const { return word_; }
    std::uint32_t Flag() const { return flag_; }
    const std::vector<int>& Forms() const { return forms_; }
    std::vector<std::string> FormDescriptions() const;
    int SelectedForm() const { return selectedForm_; }
    // Changes the form; values typed under a name the new form also has stay.
    void SelectForm(int form);
    std::int32_t HelpContext() const { return helpContext_; }

    const std::vector<ParameterRow>& Rows() const { return rows_; }
    void SetValue(int row, std::string value);
    bool RowAccepts(int row) const;
    // "'%s' is of type:\n%s" for the row; empty for a row without codes.
    std::string RowHint(int row) const;
    // The error text for the row's value.
    std::string RowError(int row) const;
    std::vector<std::string> PickList(int row) const;

    const std::string& AssignTo() const { return assignTo_; }
    void SetAssignTo(std::string name) { assignTo_ = std::move(name); }
    // The target is offered only for statements that yield a value.
    bool AssignEnabled() const { return assignEnabled_; }
    const std::string& Comment() const { return comment_; }
    void SetComment(std::string comment) { comment_ = std::move(comment); }
    bool ReplaceMode() const { return replaceMode_; }

    // The first row whose value its codes refuse, or nullopt.
    std::optional<int> FirstRefusedRow() const;
    // The finished line; nullopt when the form makes none (EXPRESSION
    // without a target) or no form is chosen.
    std::optional<std::string> BuildLine() const;

private:
    void FillForms(const CommandWord& word);
    bool MatchForm(int form);
    bool ValidRow(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }

    std::string word_;
    std::uint32_t flag_ = 0;
    std::vector<int> forms_;
    int selectedForm_ = kNoForm;
    std::int32_t helpContext_ = 0;
    std::vector<ParameterRow> rows_;
    // Values by parameter name, kept while the user switches forms.
    std::map<std::string, std::string> keptValues_;
    std::string assignTo_;
    bool assignEnabled_ = false;
    std::string comment_;
    bool replaceMode_ = false;
    // The line opened last and where its statement begins.
    std::string line_;
    std::size_t commandStart_ = 0;
};

}  // namespace editor
