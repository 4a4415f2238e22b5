/*
 * Keeps the undo and redo stacks of edit records, newest at the back. Record stacks a user change
 * and empties redo. TakeUndo and TakeRedo pop the newest record for the document to replay, and
 * PushUndo and PushRedo file a replayed record on the other stack.
 */
#include "editor/document/EditHistory.h"

#include <array>
#include <utility>

#include "base/AppStrings.h"

namespace editor {

namespace {

// Names of the kinds, in the order of `EditKind`.
constexpr std::array kKindNameTexts = {AppText::kEditPaste,      AppText::kEditCut,           AppText::kEditDelete,
                                       AppText::kEditInsertLine, AppText::kEditToggleComment, AppText::kEditMoveUp,
                                       AppText::kEditMoveDown,   AppText::kEditReplace};

std::string Caption(AppText action, const std::deque<EditRecord>& history) {
    std::string caption = AppStrings().Text(action);
    if (!history.empty()) caption += ": " + EditKindName(history.back().kind);
    return caption;
}

// Precondition: the history is not empty, since back() on an empty deque is undefined;
// ScriptDocument checks CanUndo or CanRedo before calling.
EditRecord TakeNewest(std::deque<EditRecord>& history) {
    EditRecord record = std::move(history.back());
    history.pop_back();
    return record;
}

}  // namespace

std::string EditKindName(EditKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    // A kind outside the name table shows as its number, so kind 9 gives "9".
    if (index >= kKindNameTexts.size()) return std::to_string(index);
    return AppStrings().Text(kKindNameTexts[index]);
}

void EditHistory::Record(EditRecord record) {
    undo_.push_back(std::move(record));
    redo_.clear();
}

void EditHistory::Clear() {
    undo_.clear();
    redo_.clear();
}

EditRecord EditHistory::TakeUndo() { return TakeNewest(undo_); }
EditRecord EditHistory::TakeRedo() { return TakeNewest(redo_); }

std::string EditHistory::UndoCaption() const { return Caption(AppText::kUndo, undo_); }
std::string EditHistory::RedoCaption() const { return Caption(AppText::kRedo, redo_); }

}  // namespace editor
