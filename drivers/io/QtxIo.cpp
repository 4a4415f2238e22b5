/*
 * Shared base of the board resources: it keeps the names (label and alias, guarded by nameLock_),
 * a change callback, and the link to a view. SetAlias and AttachTree raise aliasChanged_. Update
 * then shows the name once through the view, always calls the subclass's Present, and clears the
 * flag. AttachTree builds the object's tree node and rows and points the view at that node. Name
 * getters lock and return copies, so the GUI thread can read them while the driver renames.
 */
#include "io/QtxIo.h"

#include "io/IoTexts.h"

namespace calvex {

TQtxIo::TQtxIo(int32_t number, TIoBinding binding, TQtxDriver* driver)
    : number_(number), binding_(binding), driver_(driver) {}

void TQtxIo::SetAlias(std::u16string_view name) {
    if (name.empty()) {
        MakeDefaultName();
    } else {
        SetAliasText(std::u16string(name));
    }
    aliasChanged_.store(true);
}

void TQtxIo::Update() {
    if (view_ != nullptr) {
        // Tree mode fills the alias cell only; controls show the alias, falling back to the label.
        if (aliasChanged_.load()) view_->ShowName(InTree() ? Alias() : DisplayName());
        Present(*view_);
    }
    // Cleared even with no view attached; AttachTree raises it again so the first Update
    // afterwards shows the name.
    aliasChanged_.store(false);
}

void TQtxIo::SetChangeHandler(ChangeHandler handler, void* context) {
    // The context is stored before the handler, so a NotifyChange that loads the new handler also
    // loads its context.
    handlerContext_.store(context);
    handler_.store(handler);
}

void TQtxIo::NotifyChange(int32_t code) const {
    if (ChangeHandler handler = handler_.load()) handler(code, handlerContext_.load());
}

std::u16string TQtxIo::Label() const {
    std::lock_guard<std::mutex> g(nameLock_);
    return label_;
}

std::u16string TQtxIo::Alias() const {
    std::lock_guard<std::mutex> g(nameLock_);
    return alias_;
}

std::u16string TQtxIo::DisplayName() const {
    std::lock_guard<std::mutex> g(nameLock_);
    return alias_.empty() ? label_ : alias_;
}

void TQtxIo::MakeDefaultName() {
    // Built before locking, because a subclass's DefaultLabel may lock other names (a digital
    // output reads its group's Label).
    std::u16string label = DefaultLabel();
    std::lock_guard<std::mutex> g(nameLock_);
    label_ = std::move(label);
    alias_.clear();
}

std::u16string TQtxIo::DefaultLabel() const { return DecimalText(number_); }

std::u16string TQtxIo::NumberedLabel(const char* controlsFormat) const {
    return InTree() ? DecimalText(number_) : NumberedText(controlsFormat, number_);
}

namespace {

// The child of `parent` whose name is `text` (the whole text), made when
// there is none. Category nodes carry no row record.
TIoTreeNode& CategoryNode(TIoTreeNode& parent, const std::u16string& text) {
    for (int i = 0; i < parent.ChildCount(); ++i) {
        TIoTreeNode& child = parent.Child(i);
        if (!child.Row() && child.Text() == text) return child;
    }
    return parent.AddChild(text, std::nullopt);
}

}  // namespace

TIoTreeNode& TQtxIo::AttachTree(TIoTreeNode& parent) {
    // The category node is matched by exact text and by having no row record, so objects of one
    // class share it.
    TIoTreeNode& node = CategoryNode(parent, CategoryText()).AddChild(Label(), TIoRow{this, 0});
    node.SetUnit(NodeUnit());
    for (const TIoTreeRow& row : TreeRows()) {
        TIoTreeNode& child = node.AddChild(IoStrings().Text16(row.name), TIoRow{this, row.kind});
        child.SetUnit(row.unit);
        child.SetHidden(row.hidden);
    }
    OnTreeBuilt(node);
    AttachView(&node.RowsView());
    aliasChanged_.store(true);
    return node;
}

void TQtxIo::SetAliasText(std::u16string alias) {
    std::lock_guard<std::mutex> g(nameLock_);
    alias_ = std::move(alias);
}

}  // namespace calvex
