// The undo and redo histories of the script editor: one record per change
// of lines, newest at the back, no limit on their length.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "editor/document/ScriptLine.h"

namespace editor {

enum class EditKind : std::uint32_t {
    Paste = 0,
    Cut = 1,
    Delete = 2,
    InsertLine = 3,
    ToggleComment = 4,
    MoveUp = 5,
    MoveDown = 6,
    ReplaceCommand = 7,
};

// A change of lines first..last (1-based, inclusive); `lines` holds their
// texts and markers where undo or redo needs them.
struct EditRecord {
    EditKind kind;
    int first;
    int last;
    std::optional<ScriptLines> lines;
};

// The name of a kind as the captions show it ("Paste", "Move line(s) up").
std::string EditKindName(EditKind kind);

class EditHistory {
public:
    // A change by the user: it can be undone, and nothing is left to redo.
    void Record(EditRecord record);
    void Clear();

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // The script differs from what was loaded or saved while anything can be undone.
    bool Modified() const { return CanUndo(); }

    EditRecord TakeUndo();
    EditRecord TakeRedo();
    void PushUndo(EditRecord record) { undo_.push_back(std::move(record)); }
    void PushRedo(EditRecord record) { redo_.push_back(std::move(record)); }

    // "Undo: Paste" while a paste can be undone, else "Undo"; Redo alike.
    std::string UndoCaption() const;
    std::string RedoCaption() const;

    const std::deque<EditRecord>& UndoRecords() const { return undo_; }
    const std::deque<EditRecord>& RedoRecords() const { return redo_; }

private:
    std::deque<EditRecord> undo_;
    std::deque<EditRecord> redo_;
};

}  // namespace editor
