/*
 * Holds the rows and applies each whole-line edit in one pattern: refuse while read-only, limit
 * the range, change the rows, record a user change in EditHistory with what undo needs, then
 * re-indent through Changed. Undo and Redo take the newest record and replay it through the same
 * operations with Recording::Replay, so nothing new is recorded, then push it onto the other
 * history. Replace and comment records instead swap their saved lines with the current ones.
 * FindText keeps its last matching row in searchRow_ between calls.
 */
#include "editor/document/ScriptDocument.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "editor/document/BlockIndentation.h"
#include "platform/Path.h"

namespace editor {

namespace {

constexpr std::string_view kCommentMarker = "//";

FileResult ReadOnlyRefusal() { return {false, std::string(ScriptDocument::kReadOnlyError)}; }

// An empty line becomes "//". A line whose first non-blank is "//" loses the marker and the blanks
// before it ("  //SET" gives "SET"). Any other line gets "//" in front of its blanks ("  SET"
// gives "//  SET").
std::string Toggled(const std::string& text) {
    if (text.empty()) return std::string(kCommentMarker);
    const std::string_view stripped = WithoutLeadingBlanks(text);
    if (stripped.starts_with(kCommentMarker)) return std::string(stripped.substr(kCommentMarker.size()));
    return std::string(kCommentMarker) + text;
}

ScriptLines WithoutMarkers(const std::vector<std::string>& texts) {
    ScriptLines lines;
    lines.reserve(texts.size());
    for (const auto& text : texts) lines.push_back({text, {}});
    return lines;
}

}  // namespace

// Starts with one empty row, so the script is never without a row.
ScriptDocument::ScriptDocument() : lines_(1) {}

std::vector<std::string> ScriptDocument::Texts() const {
    std::vector<std::string> texts;
    texts.reserve(lines_.size());
    for (const auto& line : lines_) texts.push_back(line.text);
    return texts;
}

void ScriptDocument::SetMarker(int line, std::string marker) {
    if (line >= 1 && line <= LineCount()) lines_[static_cast<std::size_t>(line - 1)].marker = std::move(marker);
}

void ScriptDocument::SetCurrentLine(int line) {
    currentLine_ = line;
    selection_ = {line, line};
}

std::string ScriptDocument::ShortName() const { return platform::FileNameOf(fileName_); }

bool ScriptDocument::ClampToLines(int& first, int& last) const {
    first = std::max(first, 1);
    last = std::min(last, LineCount());
    return first <= last;
}

ScriptLines ScriptDocument::LinesOf(int first, int last) const {
    return ScriptLines(lines_.begin() + (first - 1), lines_.begin() + last);
}

void ScriptDocument::Reset(ScriptLines lines) {
    // An empty list becomes one empty row; the history is cleared, so the script counts as
    // unmodified, and the next search starts afresh.
    lines_ = lines.empty() ? ScriptLines(1) : std::move(lines);
    history_.Clear();
    searchRow_ = kNoSearch;
    searchPos_ = kNoSearch;
    Changed();
}

void ScriptDocument::Changed() { RefreshIndentation(lines_); }

FileResult ScriptDocument::LoadScript(const std::string& path) {
    if (readOnly_) return ReadOnlyRefusal();
    ScriptRows rows;
    FileResult result = ReadScriptFile(path, rows);
    if (!result.ok) {
        Reset({});
        fileName_.clear();
        SetCurrentLine(kFailedLoad);
        return result;
    }
    const int rowsRead = static_cast<int>(rows.texts.size()) + (rows.finalLineBreak ? 1 : 0);
    Reset(WithoutMarkers(rows.texts));
    fileName_ = path;
    SetCurrentLine(rowsRead);
    return result;
}

FileResult ScriptDocument::SaveScript(const std::string& path) {
    if (readOnly_) return ReadOnlyRefusal();
    FileResult result = WriteScriptFile(path, Texts());
    if (result.ok) {
        fileName_ = path;
        // Clearing the history is what makes the script unmodified, since Modified is CanUndo; the
        // redo history is cleared too.
        history_.Clear();
    }
    return result;
}

bool ScriptDocument::NewScript() {
    if (readOnly_) return false;
    Reset({});
    fileName_.clear();
    SetCurrentLine(1);
    return true;
}

bool ScriptDocument::InsertLines(int first, const ScriptLines& lines, Recording recording) {
    if (readOnly_) return false;
    if (lines.empty()) return true;
    // Pasting below the script appends; nothing lands outside the rows.
    first = std::clamp(first, 1, LineCount() + 1);
    // Computed after clamping so the record names where the lines landed: two lines pasted at row
    // 10 of a five-row script become rows 6..7.
    const int last = first + static_cast<int>(lines.size()) - 1;
    lines_.insert(lines_.begin() + (first - 1), lines.begin(), lines.end());
    if (recording == Recording::User) history_.Record({EditKind::Paste, first, last, lines});
    Changed();
    return true;
}

bool ScriptDocument::InsertEmptyLines(int first, int last, Recording recording) {
    if (readOnly_) return false;
    if (last < first) return true;
    // Counted before clamping, so a range past the end still inserts as many rows.
    const int count = last - first + 1;
    first = std::clamp(first, 1, LineCount() + 1);
    lines_.insert(lines_.begin() + (first - 1), static_cast<std::size_t>(count), ScriptLine{});
    // No lines are kept, so redo inserts empty rows again.
    if (recording == Recording::User) history_.Record({EditKind::InsertLine, first, first + count - 1, {}});
    Changed();
    return true;
}

bool ScriptDocument::DeleteLines(int first, int last, bool copy, Recording recording) {
    if (readOnly_) return false;
    if (!ClampToLines(first, last)) return true;
    const bool recorded = recording == Recording::User;
    // The clipboard is filled only by a cut from the user, never by a replay.
    if (copy && recorded) Copy(first, last);
    ScriptLines removed = LinesOf(first, last);
    lines_.erase(lines_.begin() + (first - 1), lines_.begin() + last);
    // Removing every row leaves one empty row, which keeps the at-least-one-row rule.
    if (lines_.empty()) lines_.emplace_back();
    // The current line becomes the row now at first, or the last row when the deletion reached the
    // end: deleting 4..6 of 6 rows makes it 3.
    SetCurrentLine(std::max(1, std::min(first, LineCount())));
    if (recorded) history_.Record({copy ? EditKind::Cut : EditKind::Delete, first, last, std::move(removed)});
    Changed();
    return true;
}

bool ScriptDocument::ReplaceLines(int first, const ScriptLines& lines, Recording recording) {
    if (readOnly_) return false;
    // Only the lines that fit are written: three lines at row 5 of a six-row script replace rows
    // 5..6 and record those two.
    int last = first + static_cast<int>(lines.size()) - 1;
    if (lines.empty() || !ClampToLines(first, last)) return true;
    ScriptLines previous = LinesOf(first, last);
    std::copy_n(lines.begin(), last - first + 1, lines_.begin() + (first - 1));
    if (recording == Recording::User) history_.Record({EditKind::ReplaceCommand, first, last, std::move(previous)});
    Changed();
    return true;
}

bool ScriptDocument::MoveLinesUp(int first, int last, Recording recording) {
    if (readOnly_) return false;
    // Nothing moves when the range starts at row 1 or the script has one row; the test uses first
    // before clamping.
    if (LineCount() == 1 || first <= 1 || !ClampToLines(first, last)) return true;
    const auto begin = lines_.begin();
    // The rotation moves the row above the range to just below it: moving rows 3..5 up makes them
    // 2..4, and the old row 2 becomes row 5.
    std::rotate(begin + (first - 2), begin + (first - 1), begin + last);
    selection_ = {first - 1, last - 1};
    // The record keeps the range as it was before the move, and undo moves first-1..last-1 back
    // down.
    if (recording == Recording::User) history_.Record({EditKind::MoveUp, first, last, {}});
    Changed();
    return true;
}

bool ScriptDocument::MoveLinesDown(int first, int last, Recording recording) {
    if (readOnly_) return false;
    if (last >= LineCount() || !ClampToLines(first, last)) return true;
    const auto begin = lines_.begin();
    std::rotate(begin + (first - 1), begin + last, begin + (last + 1));
    selection_ = {first + 1, last + 1};
    if (recording == Recording::User) history_.Record({EditKind::MoveDown, first, last, {}});
    Changed();
    return true;
}

bool ScriptDocument::ToggleComment(int first, int last, Recording recording) {
    if (readOnly_) return false;
    if (!ClampToLines(first, last)) return true;
    // The record keeps the lines as they were: a second toggle is no undo
    // once the re-indentation moved the blanks around a comment marker.
    if (recording == Recording::User) history_.Record({EditKind::ToggleComment, first, last, LinesOf(first, last)});
    for (int line = first; line <= last; ++line) lines_[line - 1].text = Toggled(lines_[line - 1].text);
    Changed();
    return true;
}

void ScriptDocument::Copy(int first, int last) {
    if (!ClampToLines(first, last)) return;
    clipboard_ = LinesOf(first, last);
}

bool ScriptDocument::Paste(const std::vector<std::string>& texts) {
    if (readOnly_) return false;
    clipboard_ = WithoutMarkers(texts);
    if (clipboard_.empty()) return true;
    InsertLines(currentLine_, clipboard_, Recording::User);
    // The insert does not move the current line; this call collapses the selection onto it.
    SetCurrentLine(currentLine_);
    return true;
}

bool ScriptDocument::Cut(int first, int last) { return DeleteLines(first, last, true, Recording::User); }

bool ScriptDocument::Undo() {
    if (readOnly_) return false;
    if (history_.CanUndo()) UndoRecord(history_.TakeUndo());
    return true;
}

bool ScriptDocument::Redo() {
    if (readOnly_) return false;
    if (history_.CanRedo()) RedoRecord(history_.TakeRedo());
    return true;
}

void ScriptDocument::UndoRecord(EditRecord record) {
    switch (record.kind) {
    case EditKind::Paste:
    // A paste or inserted rows are undone by deleting the same range, and a cut or delete by
    // inserting its saved lines again.
    case EditKind::InsertLine: DeleteLines(record.first, record.last, false, Recording::Replay); break;
    case EditKind::Cut:
    case EditKind::Delete: InsertLines(record.first, *record.lines, Recording::Replay); break;
    // ReplayReplace files its own swapped record, hence return instead of break.
    case EditKind::ToggleComment: ReplayReplace(std::move(record), true); return;
    // After a move up of 3..5 the lines stand at 2..4, so undo moves 2..4 down.
    case EditKind::MoveUp: MoveLinesDown(record.first - 1, record.last - 1, Recording::Replay); break;
    case EditKind::MoveDown: MoveLinesUp(record.first + 1, record.last + 1, Recording::Replay); break;
    case EditKind::ReplaceCommand: ReplayReplace(std::move(record), true); return;
    }
    history_.PushRedo(std::move(record));
}

void ScriptDocument::RedoRecord(EditRecord record) {
    switch (record.kind) {
    case EditKind::Paste: InsertLines(record.first, *record.lines, Recording::Replay); break;
    // An InsertLine record keeps no lines, so redo inserts empty rows again.
    case EditKind::InsertLine: InsertEmptyLines(record.first, record.last, Recording::Replay); break;
    case EditKind::Cut:
    case EditKind::Delete: DeleteLines(record.first, record.last, false, Recording::Replay); break;
    case EditKind::ToggleComment: ReplayReplace(std::move(record), false); return;
    case EditKind::MoveUp: MoveLinesUp(record.first, record.last, Recording::Replay); break;
    case EditKind::MoveDown: MoveLinesDown(record.first, record.last, Recording::Replay); break;
    case EditKind::ReplaceCommand: ReplayReplace(std::move(record), false); return;
    }
    history_.PushUndo(std::move(record));
}

// A replace or a comment toggle swaps texts: the lines as they stand go into
// a new record of the same kind on the other history, the record's lines
// come back.
void ScriptDocument::ReplayReplace(EditRecord record, bool toRedo) {
    int first = record.first;
    int last = record.last;
    // When the range no longer meets the script, nothing is replayed and the record leaves both
    // histories.
    if (!ClampToLines(first, last)) return;
    // The current lines are taken before the overwrite, so the opposite step can bring them back.
    EditRecord swapped{record.kind, first, last, LinesOf(first, last)};
    ReplaceLines(first, *record.lines, Recording::Replay);
    if (toRedo)
        history_.PushRedo(std::move(swapped));
    else
        history_.PushUndo(std::move(swapped));
}

bool ScriptDocument::FindText(std::string_view text, SearchDirection direction, bool caseSensitive) {
    const std::string wanted = caseSensitive ? std::string(text) : AsciiLower(text);
    const int rows = LineCount();
    const int step = direction == SearchDirection::Down ? 1 : -1;
    // A row number left over from a longer script wraps like any other, and
    // counting the rows visited ends the round whatever the start.
    const auto wrapped = [rows](int row) { return ((row % rows) + rows) % rows; };
    // Without an earlier match or a set row, the search starts at the top going down and at the
    // bottom going up; otherwise it starts at the next row in the search direction. With five
    // rows, wrapped(-1) is 4 and wrapped(7) is 2.
    int row = searchRow_ == kNoSearch ? (step > 0 ? 0 : rows - 1) : wrapped(searchRow_ + step);
    for (int visited = 0; visited < rows; ++visited, row = wrapped(row + step)) {
        const std::string& line = lines_[static_cast<std::size_t>(row)].text;
        // An empty text matches at position 1 of the first row visited.
        const auto at = caseSensitive ? line.find(wanted) : AsciiLower(line).find(wanted);
        if (at == std::string::npos) continue;
        searchRow_ = row;
        // Positions are 1-based: a match at index 4 gives 5.
        searchPos_ = static_cast<int>(at) + 1;
        SetCurrentLine(row + 1);
        return true;
    }
    // The search row stays as it was, so the next call starts from the same point.
    return false;
}

}  // namespace editor
