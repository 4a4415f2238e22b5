// A tree that keeps what the I/O objects hang in it, and whose nodes show
// what the objects' Update writes, row by row, for the tree tests.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "io/IoTree.h"

namespace calvex::test {

// A node that is also its own view: RowsView hands back this node, so what an I/O object's Update
// shows lands in the fields of this node or of its row children.
class RecordingNode : public TIoTreeNode, private TQtxIoView {
public:
    explicit RecordingNode(std::u16string text = u"", std::optional<TIoRow> row = std::nullopt)
        : text_(std::move(text)), row_(row) {}

    std::u16string Text() const override { return text_; }
    int ChildCount() const override { return static_cast<int>(children_.size()); }
    TIoTreeNode& Child(int index) override { return *children_.at(static_cast<size_t>(index)); }
    std::optional<TIoRow> Row() const override { return row_; }
    // Children are kept in the order they were added, and nothing stops two children from having
    // the same text.
    TIoTreeNode& AddChild(std::u16string_view text, std::optional<TIoRow> row) override {
        children_.push_back(std::make_unique<RecordingNode>(std::u16string(text), row));
        return *children_.back();
    }
    void SetUnit(std::u16string_view unit) override { unit_ = unit; }
    void SetHidden(bool hidden) override { hidden_ = hidden; }
    void SetExpanded(bool expanded) override { expanded_ = expanded; }
    // Show calls made through the returned view go to the private overrides below.
    TQtxIoView& RowsView() override { return *this; }

    // The child named `text`, or null.
    RecordingNode* Find(std::u16string_view text) {
        // A linear search that returns the first child with that text when there are duplicates.
        for (auto& child : children_)
            if (child->text_ == text) return child.get();
        return nullptr;
    }
    // Goes through vector::at, so an index out of range throws std::out_of_range rather than
    // reading past the end.
    RecordingNode& At(int index) { return *children_.at(static_cast<size_t>(index)); }
    std::vector<std::u16string> ChildTexts() const {
        std::vector<std::u16string> texts;
        for (const auto& child : children_) texts.push_back(child->text_);
        return texts;
    }

    // These public fields are where tests read what was set or shown.
    std::u16string unit_, alias_, value_;
    bool hidden_ = false;
    // Starts out expanded, so Expanded() reports true until SetExpanded(false) is called.
    bool expanded_ = true;
    bool checked_ = false;
    int32_t level_ = 0;

private:
    // Row 0 is this node; row k the child whose record has kind k.
    RecordingNode& RowNode(int row) {
        // Row 0 is this node; any other row goes to the first child whose record has that kind.
        if (row == 0) return *this;
        for (auto& child : children_)
            if (child->row_ && child->row_->kind == row) return *child;
        // A row with no matching child writes into this one static node, which is shared by every
        // node, so those writes are dropped from the tree's point of view.
        static RecordingNode none;
        return none;
    }
    void ShowName(std::u16string_view name) override { alias_ = name; }
    void ShowText(int row, std::u16string_view text) override { RowNode(row).value_ = text; }
    void ShowChecked(int row, bool checked) override { RowNode(row).checked_ = checked; }
    void ShowLevel(int row, int32_t level) override { RowNode(row).level_ = level; }
    void ShowUnit(int row, std::u16string_view unit) override { RowNode(row).unit_ = unit; }
    // Stored inverted, so ShowVisible(row, false) leaves hidden_ true.
    void ShowVisible(int row, bool visible) override { RowNode(row).hidden_ = !visible; }
    bool Expanded() const override { return expanded_; }

    std::u16string text_;
    std::optional<TIoRow> row_;
    std::vector<std::unique_ptr<RecordingNode>> children_;
};

}  // namespace calvex::test
