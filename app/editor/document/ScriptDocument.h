// The script in the editor, without widgets: its rows, the whole-line
// operations with their undo records, the internal clipboard, search, and
// the .tdl file. Lines are 1-based; there is always at least one row, and
// every change re-indents the script by its blocks.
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

    ScriptDocument();

    const ScriptLines& Lines() const { return lines_; }
    int LineCount() const { return static_cast<int>(lines_.size()); }
    std::vector<std::string> Texts() const;
    // Sets the marker column of a line (not an edit: nothing is recorded);
    // a line outside the script is left alone.
    void SetMarker(int line, std::string marker);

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
    FileResult LoadScript(const std::string& path);
    // Writes the rows; only a written script takes the new name and counts
    // as unmodified.
    FileResult SaveScript(const std::string& path);
    void NewScript();

    void InsertLines(int first, const ScriptLines& lines, Recording recording);
    void InsertEmptyLines(int first, int last, Recording recording);
    void DeleteLines(int first, int last, bool copy, Recording recording);
    void ReplaceLines(int first, const ScriptLines& lines, Recording recording);
    void MoveLinesUp(int first, int last, Recording recording);
    void MoveLinesDown(int first, int last, Recording recording);
    void ToggleComment(int first, int last, Recording recording);

    // The internal clipboard: texts and markers of the lines copied last.
    void Copy(int first, int last);
    // Inserts the texts at CurrentLine, without breakpoints.
    void Paste(const std::vector<std::string>& texts);
    void Cut(int first, int last);
    const ScriptLines& Clipboard() const { return clipboard_; }

    void Undo();
    void Redo();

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
};

}  // namespace editor
