// TSilenceMark: how a board's window shows that the board does not answer
// (its link counts as lost): a red "Board not answering" label, and the
// readings and status that came from the board greyed, for they are the
// last it sent and no longer describe it. Both go when the board answers
// again. The window places the label and updates the mark with its screen
// update. GUI thread only.
#pragma once

#include <QLabel>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace calvex {

class TQtxDriver;

class TSilenceMark {
public:
    // The widgets that show what the board reported, asked for when the
    // board falls silent.
    using Readings = std::function<std::vector<QWidget*>()>;

    TSilenceMark(TQtxDriver& board, QWidget* labelParent, Readings readings);

    QLabel* Label() const { return label_; }
    void Update();

private:
    void Show(bool silent);

    TQtxDriver& board_;
    // Owned by the window, which may go first (a tree in the host's owner).
    QPointer<QLabel> label_;
    Readings readings_;
    std::optional<bool> silent_;
    // What the silence greyed, and only that, is enabled again.
    std::vector<QPointer<QWidget>> greyed_;
};

// The read-only edits and the check boxes that only show (the mouse passes
// through them) below `root`: the window's readings.
std::vector<QWidget*> ReadingsIn(const QWidget* root);

}  // namespace calvex
