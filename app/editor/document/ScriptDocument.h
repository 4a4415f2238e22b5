// The script in the editor, without widgets: its rows, the whole-line
// operations with their undo records, the internal clipboard, search, and
// the .tdl file. Lines are 1-based; there is always at least one row, and
// every change re-indents the script by its blocks. While the script runs
// it is read-only: whatever path an operation comes by, the rows, the
// history and the file stay as they are; breakpoint markers, the current
// line, copy and search still work.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/document/EditHistory.h"
#include "editor/document/ScriptFile.h"
#include "editor/document/ScriptLine.h"

namespace editor {

// A change by the user is recorded; a replay from a history is not.
enum class Recording { User, Replay };

enum class SearchDirection { Down, Up };

struct LineRange {
    int first = 1;
    int last = 1;
    bool operator==(const LineRange&) const = default;
};

class ScriptDocument {
public:
    static constexpr int kNoSearch = -1;
    static constexpr int kFailedLoad = -1;
    static constexpr std::string_view kBreakpointMarker = "B";
    static constexpr std::string_view kReadOnlyError = "the script is read-only while it runs";

    ScriptDocument();

    const ScriptLines& Lines() const { return lines_; }
    int LineCount() const { return static_cast<int>(lines_.size()); }
    std::vector<std::string> Texts() const;
    // Sets the marker column of a line (not an edit: nothing is recorded,
    // and a read-only script takes it, so breakpoints change during a run);
    // a line outside the script is left alone.
    void SetMarker(int line, std::string marker);

    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool ReadOnly() const { return readOnly_; }

    int CurrentLine() const { return currentLine_; }
    void SetCurrentLine(int line);
    // The lines an operation left selected.
    LineRange Selection() const { return selection_; }

    const std::string& FileName() const { return fileName_; }
    std::string ShortName() const;
    bool Modified() const { return history_.Modified(); }
    const EditHistory& History() const { return history_; }

    // Replaces the script by the file's lines. CurrentLine becomes the row
    // after the last line when the file ends with a line break, else its last
    // line; kFailedLoad (one empty row, no file name) when it cannot be read.
    // A read-only script is kept, with kReadOnlyError.
    FileResult LoadScript(const std::string& path);
    // Writes the rows; only a written script takes the new name and counts
    // as unmodified. A read-only script writes nothing, with kReadOnlyError.
    FileResult SaveScript(const std::string& path);
    // The script's file was renamed or moved on the disk: the script follows
    // it, its lines and unsaved changes kept, so that Save writes the file
    // where it now is. A read-only script follows too: nothing of it changes
    // but where its file lies.
    void FileMoved(const std::string& path) { fileName_ = path; }

    // The changes below return false, doing nothing, while the script is
    // read-only; otherwise true, also when the lines give them nothing to do.
    bool NewScript();
    bool InsertLines(int first, const ScriptLines& lines, Recording recording);
    bool InsertEmptyLines(int first, int last, Recording recording);
    bool DeleteLines(int first, int last, bool copy, Recording recording);
    bool ReplaceLines(int first, const ScriptLines& lines, Recording recording);
    bool MoveLinesUp(int first, int last, Recording recording);
    bool MoveLinesDown(int first, int last, Recording recording);
    bool ToggleComment(int first, int last, Recording recording);
    // Inserts the texts at CurrentLine, without breakpoints; they become the
    // internal clipboard.
    bool Paste(const std::vector<std::string>& texts);
    bool Cut(int first, int last);
    bool Undo();
    bool Redo();

    // The internal clipboard: texts and markers of the lines copied last.
    void Copy(int first, int last);
    const ScriptLines& Clipboard() const { return clipboard_; }

    // Finds the text from the row after the last match (or clicked row),
    // wrapping at either end; false after one round without a match.
    bool FindText(std::string_view text, SearchDirection direction, bool caseSensitive);
    int SearchRow() const { return searchRow_; }
    int SearchPos() const { return searchPos_; }
    void SetSearchRow(int row) { searchRow_ = row; }

private:
    // Limits first..last to existing lines; false when nothing is left.
    bool ClampToLines(int& first, int& last) const;
    ScriptLines LinesOf(int first, int last) const;
    void Reset(ScriptLines lines);
    void Changed();
    void UndoRecord(EditRecord record);
    void RedoRecord(EditRecord record);
    void ReplayReplace(EditRecord record, bool toRedo);

    ScriptLines lines_;
    EditHistory history_;
    ScriptLines clipboard_;
    std::string fileName_;
    int currentLine_ = 1;
    LineRange selection_;
    int searchRow_ = kNoSearch;
    int searchPos_ = kNoSearch;
    bool readOnly_ = false;
};

}  // namespace editor
