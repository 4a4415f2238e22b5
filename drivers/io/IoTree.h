// The tree an I/O object hangs its nodes in (the fixture's I/O tree). The
// object finds or creates its category node under a parent, adds its own
// node and its rows; the tree side (a Qt tree list, or a test's recording
// tree) implements the nodes. GUI thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/QtxIoView.h"

namespace calvex {

class TQtxIo;

// What a node made by an I/O object carries: the object and the row kind
// (0 the object's own node, 1 and up its rows). Category nodes carry none.
struct TIoRow {
    TQtxIo* owner = nullptr;
    int kind = 0;
};

// The columns of the tree.
enum class TIoColumn : int { kName = 0, kAlias = 1, kValue = 2, kUnit = 3, kSetting = 4 };

class TIoTreeNode {
public:
    virtual ~TIoTreeNode() = default;
    // The name column's text.
    virtual std::u16string Text() const = 0;
    virtual int ChildCount() const = 0;
    virtual TIoTreeNode& Child(int index) = 0;
    virtual std::optional<TIoRow> Row() const = 0;
    // Adds a child with `text` in the name column.
    virtual TIoTreeNode& AddChild(std::u16string_view text, std::optional<TIoRow> row) = 0;
    virtual void SetUnit(std::u16string_view unit) = 0;
    virtual void SetHidden(bool hidden) = 0;
    virtual void SetExpanded(bool expanded) = 0;
    // The view over this node (row 0) and its row children (rows by kind),
    // through which the owner's Update shows itself. Lives as the node does.
    virtual TQtxIoView& RowsView() = 0;
};

}  // namespace calvex
