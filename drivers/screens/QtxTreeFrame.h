// TQtxTreeFrame: the I/O tree of the Jigbox fixture. Five columns (name,
// alias, value, unit, setting); the I/O objects hang their nodes in it
// through TIoTreeNode and show their values through each node's view. The
// value and setting cells carry the editor their object names for them:
// check boxes, text, track bars, combos, progress bars and the buttons
// that open a channel's terminal, a supply's calibration or a card's
// service screen. An edit goes to the object, which sends it to its card
// without waiting. GUI thread only.
#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "io/QtxIo.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace calvex {

class TService;
class TSupplyCalibration;
class TTerminal;

class TQtxTreeFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int kColumns = 5;

    explicit TQtxTreeFrame(QWidget* parent = nullptr);
    ~TQtxTreeFrame() override;

    // A node under `parent` (a top node without one) with `text` in the
    // name column and no row record.
    TIoTreeNode& AddNode(TIoTreeNode* parent, std::u16string_view text);
    QTreeWidget* TreeList() const { return tree_; }
    // Shows `objects` (their Update) and brings the editors of their cells
    // up to date, between one begin and end of the tree's update.
    void UpdateObjects(const std::vector<TQtxIo*>& objects);

    // For the tests: the item of an object's node or row, and the editor
    // widget in one of its cells (null for a plain cell).
    QTreeWidgetItem* ItemOf(const TQtxIo& object, int row = 0) const;
    QWidget* CellEditor(const TQtxIo& object, int row, TIoColumn column) const;
    // The windows opened from the tree, once made.
    TTerminal* TerminalOf(const TQtxIo& channel) const;
    TService* ServiceOf(const TQtxIo& status) const;
    TSupplyCalibration* CalibrationOf(const TQtxIo& supply) const;

private:
    class Node;
    struct Cell {
        TIoEditorKind kind = TIoEditorKind::kNone;
        QWidget* widget = nullptr;
    };

    Node& Adopt(QTreeWidgetItem* item, std::optional<TIoRow> row);
    Node* NodeOf(QTreeWidgetItem* item) const;
    void RefreshCell(Node& node, TIoColumn column);
    QWidget* MakeEditor(Node& node, TIoColumn column, const TIoEditor& editor);
    void ShowEditorState(Node& node, TIoColumn column, const TIoEditor& editor);
    void SetLevel(QTreeWidgetItem* item, int32_t level);
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void OnButton(TQtxIo& owner, TIoEditorKind kind);
    void Edit(Node& node, TIoColumn column, const TIoEdit& edit);

    QTreeWidget* tree_;
    std::map<QTreeWidgetItem*, std::unique_ptr<Node>> nodes_;
    // The node of each object (its row 0).
    std::map<TQtxIo*, QTreeWidgetItem*, std::less<>> ownItems_;
    std::map<std::pair<QTreeWidgetItem*, int>, Cell> cells_;
    std::map<const TQtxIo*, std::unique_ptr<TTerminal>> terminals_;
    // Children of the frame.
    std::map<const TQtxIo*, TService*> services_;
    std::map<const TQtxIo*, TSupplyCalibration*> calibrations_;
    // The objects write their values while this is set: the item changes
    // they cause are not the user's.
    int showing_ = 0;
};

}  // namespace calvex
