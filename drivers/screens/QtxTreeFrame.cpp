/*
 * Shows I/O objects as a five-column tree and turns the user's edits into calls on those objects.
 * Every item gets a Node in nodes_, which is also the view an object writes its values through. A
 * row of kind 0 marks the object's own item in ownItems_, and rows of other kinds are its
 * children. Each value or setting cell gets the editor the object's Editor() asks for; the editor
 * is kept in cells_ and rebuilt only when its kind changes. showing_ counts the frame's own writes
 * in progress, and edits are dropped while it is nonzero, so nothing the frame shows echoes back
 * to the object.
 */
#include "screens/QtxTreeFrame.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "io/QtxChannels.h"
#include "io/QtxInputs.h"
#include "io/QtxPowerSupply.h"
#include "screens/FactoryScreens.h"
#include "screens/IoControls.h"
#include "screens/TerminalFrames.h"

namespace calvex {
namespace {

// Column positions as the int indices QTreeWidget calls take, e.g. kValue for the value column's
// text, check state and editor widget.
constexpr int kName = static_cast<int>(TIoColumn::kName);
constexpr int kAlias = static_cast<int>(TIoColumn::kAlias);
constexpr int kValue = static_cast<int>(TIoColumn::kValue);
constexpr int kUnit = static_cast<int>(TIoColumn::kUnit);
constexpr int kSetting = static_cast<int>(TIoColumn::kSetting);
// A cell whose text the user may type (an editor of kind text).
constexpr int kTypableRole = Qt::UserRole + 1;

std::u16string ToU16(const QString& text) { return text.toStdU16String(); }

// Text editors only where the cell's object offers one.
class TTypableDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Item flags apply to the whole row, so once ItemIsEditable is set for one cell, every column
    // could open an editor on double click or the edit key; returning null keeps editing to cells
    // marked with kTypableRole.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (!index.data(kTypableRole).toBool()) return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
};

// Marks the frame as writing the objects' values while it lives.
class TShowing {
public:
    // A counter rather than a flag, so nested guards (SetText inside UpdateObjects) keep showing_
    // nonzero until the outermost one ends.
    explicit TShowing(int& counter) : counter_(counter) { ++counter_; }
    ~TShowing() { --counter_; }
    TShowing(const TShowing&) = delete;
    TShowing& operator=(const TShowing&) = delete;

private:
    int& counter_;
};

}  // namespace

// A node of the tree: its item, its row record, and the view through which
// its object shows itself here (row 0) and in its row children.
class TQtxTreeFrame::Node : public TIoTreeNode, public TQtxIoView {
public:
    // row is empty for plain and category nodes; such nodes get no editors and send no edits.
    Node(TQtxTreeFrame& frame, QTreeWidgetItem* item, std::optional<TIoRow> row)
        : frame_(frame), item_(item), row_(row) {}

    QTreeWidgetItem* Item() const { return item_; }
    const std::optional<TIoRow>& RowRecord() const { return row_; }

    // ---- TIoTreeNode ----
    std::u16string Text() const override { return ToU16(item_->text(kName)); }
    int ChildCount() const override { return item_->childCount(); }
    // Child items are made only through AddChild, which adopts them, so NodeOf finds a node for
    // each.
    TIoTreeNode& Child(int index) override { return *frame_.NodeOf(item_->child(index)); }
    std::optional<TIoRow> Row() const override { return row_; }
    TIoTreeNode& AddChild(std::u16string_view text, std::optional<TIoRow> row) override {
        // setText fires itemChanged, so the guard keeps OnItemChanged from taking the new name as
        // a user edit.
        TShowing showing(frame_.showing_);
        auto* child = new QTreeWidgetItem(item_);
        child->setText(kName, ToQString(text));
        // The category nodes under a top node stand out.
        if (!row && item_->parent() == nullptr) {
            QFont font(QStringLiteral("Verdana"));
            // Every column is shaded, so the whole line stands out.
            for (int column = 0; column < kColumns; ++column) {
                child->setBackground(column, frame_.palette().button());
                child->setFont(column, font);
            }
        }
        return frame_.Adopt(child, row);
    }
    // The unit of the node itself, row 0.
    void SetUnit(std::u16string_view unit) override { ShowUnit(0, unit); }
    void SetHidden(bool hidden) override { item_->setHidden(hidden); }
    void SetExpanded(bool expanded) override { item_->setExpanded(expanded); }
    // A node is its own rows view: its rows are addressed by kind through RowItem.
    TQtxIoView& RowsView() override { return *this; }

    // ---- TQtxIoView ----
    void ShowName(std::u16string_view name) override { SetText(item_, kAlias, name); }
    void ShowText(int row, std::u16string_view text) override {
        if (QTreeWidgetItem* item = RowItem(row)) SetText(item, kValue, text);
    }
    void ShowChecked(int row, bool checked) override {
        QTreeWidgetItem* item = RowItem(row);
        if (item == nullptr) return;
        // Changing the check state fires itemChanged too, hence the guard.
        TShowing showing(frame_.showing_);
        item->setCheckState(kValue, checked ? Qt::Checked : Qt::Unchecked);
    }
    void ShowLevel(int row, int32_t level) override {
        // Lands only in a slider or progress bar in the item's setting cell; see SetLevel.
        if (QTreeWidgetItem* item = RowItem(row)) frame_.SetLevel(item, level);
    }
    void ShowUnit(int row, std::u16string_view unit) override {
        if (QTreeWidgetItem* item = RowItem(row)) SetText(item, kUnit, unit);
    }
    void ShowVisible(int row, bool visible) override {
        if (QTreeWidgetItem* item = RowItem(row)) item->setHidden(!visible);
    }
    bool Expanded() const override { return item_->isExpanded(); }

private:
    // Row 0 is this node, row k its child whose record has kind k.
    QTreeWidgetItem* RowItem(int row) const {
        // Returns null when no child has that kind, so a Show call for a row not in the tree does
        // nothing. E.g. row 2 finds the child adopted with kind 2.
        if (row == 0) return item_;
        for (int i = 0; i < item_->childCount(); ++i) {
            const Node* child = frame_.NodeOf(item_->child(i));
            if (child != nullptr && child->row_ && child->row_->kind == row) return child->item_;
        }
        return nullptr;
    }
    void SetText(QTreeWidgetItem* item, int column, std::u16string_view text) {
        const QString shown = ToQString(text);
        // Unchanged text is left alone, so a repeated update fires no itemChanged and repaints
        // nothing.
        if (item->text(column) == shown) return;
        TShowing showing(frame_.showing_);
        item->setText(column, shown);
    }

    TQtxTreeFrame& frame_;
    QTreeWidgetItem* const item_;
    const std::optional<TIoRow> row_;
};

TQtxTreeFrame::TQtxTreeFrame(QWidget* parent) : QWidget(parent), tree_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("QtxTreeFrame"));
    tree_->setObjectName(QStringLiteral("TreeList"));
    tree_->setColumnCount(kColumns);
    tree_->setHeaderLabels({QStringLiteral("I/O"), QString(), QString(), QString(), QString()});
    tree_->header()->hide();
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setMinimumSectionSize(38);
    tree_->setColumnWidth(kName, 170);
    tree_->setColumnWidth(kAlias, 80);
    tree_->setColumnWidth(kValue, 90);
    tree_->setColumnWidth(kUnit, 60);
    tree_->setColumnWidth(kSetting, 150);
    // Sorting stays off, so children keep the order in which AddChild made them.
    tree_->setSortingEnabled(false);
    tree_->header()->setSectionsMovable(false);
    // Double click is an edit trigger below, so it does not also toggle expansion; expanding is
    // left to the branch indicator.
    tree_->setExpandsOnDoubleClick(false);
    tree_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // The delegate is parented to the tree, which deletes it.
    tree_->setItemDelegate(new TTypableDelegate(tree_));
    tree_->setStyleSheet(QStringLiteral("QTreeView::item:selected { background: silver; color: black; }"));

    auto* band = new QLabel(QStringLiteral("I/O control"), this);
    band->setObjectName(QStringLiteral("BandCaption"));
    band->setAlignment(Qt::AlignCenter);
    band->setAutoFillBackground(true);
    band->setBackgroundRole(QPalette::Button);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addWidget(tree_, 1);

    connect(tree_, &QTreeWidget::itemChanged, this, &TQtxTreeFrame::OnItemChanged);
    // An expanded group offers its voltage bar, a collapsed one its bits.
    const auto refresh = [this](QTreeWidgetItem* item) {
        // Items without a node or row record, such as category nodes, are skipped. The owner's
        // Update runs under the guard first; then the value and setting editors are rebuilt, since
        // Editor() is asked with the own item's expanded state.
        if (Node* node = NodeOf(item)) {
            TShowing showing(showing_);
            if (node->RowRecord()) node->RowRecord()->owner->Update();
            RefreshCell(*node, TIoColumn::kValue);
            RefreshCell(*node, TIoColumn::kSetting);
        }
    };
    connect(tree_, &QTreeWidget::itemExpanded, this, refresh);
    connect(tree_, &QTreeWidget::itemCollapsed, this, refresh);
}

// The objects outlive their tree: they are told to show themselves nowhere.
TQtxTreeFrame::~TQtxTreeFrame() {
    // Terminal windows are destroyed first. Then each object that owns an item is detached, so it
    // no longer writes through a Node that nodes_ frees after this body.
    terminals_.clear();
    for (auto& [owner, item] : ownItems_) owner->AttachView(nullptr);
}

TIoTreeNode& TQtxTreeFrame::AddNode(TIoTreeNode* parent, std::u16string_view text) {
    // Under a parent, the node is made by AddChild, with its category styling; a top-level node is
    // a plain item of the tree.
    if (parent != nullptr) return parent->AddChild(text, std::nullopt);
    TShowing showing(showing_);
    auto* item = new QTreeWidgetItem(tree_);
    item->setText(kName, ToQString(text));
    return Adopt(item, std::nullopt);
}

TQtxTreeFrame::Node& TQtxTreeFrame::Adopt(QTreeWidgetItem* item, std::optional<TIoRow> row) {
    // The Node lives on the heap and nodes_ owns it, so the returned reference stays valid while
    // the map keeps it. A kind-0 row makes item the owner's own item; a second kind-0 row for the
    // same owner replaces the first.
    auto node = std::make_unique<Node>(*this, item, row);
    Node& adopted = *node;
    if (row && row->kind == 0) ownItems_[row->owner] = item;
    nodes_[item] = std::move(node);
    return adopted;
}

TQtxTreeFrame::Node* TQtxTreeFrame::NodeOf(QTreeWidgetItem* item) const {
    // Null for an item that was never adopted.
    const auto it = nodes_.find(item);
    return it == nodes_.end() ? nullptr : it->second.get();
}

void TQtxTreeFrame::UpdateObjects(const std::vector<TQtxIo*>& objects) {
    TShowing showing(showing_);
    // Repaints are suspended for the whole pass and resumed at the end, so the tree redraws once.
    tree_->setUpdatesEnabled(false);
    // The editors first, so that the values land in the bars made now.
    for (TQtxIo* object : objects) {
        // Objects with no own item get no editor refresh but are still updated below.
        QTreeWidgetItem* own = ItemOf(*object);
        if (own == nullptr) continue;
        // Depth-first over the own item and all its descendants, using an explicit stack.
        std::vector<QTreeWidgetItem*> pending{own};
        while (!pending.empty()) {
            QTreeWidgetItem* item = pending.back();
            pending.pop_back();
            if (Node* node = NodeOf(item)) {
                RefreshCell(*node, TIoColumn::kValue);
                RefreshCell(*node, TIoColumn::kSetting);
            }
            for (int i = 0; i < item->childCount(); ++i) pending.push_back(item->child(i));
        }
    }
    for (TQtxIo* object : objects) object->Update();
    tree_->setUpdatesEnabled(true);
}

// Brings a cell's editor to what its object offers now: the editor can
// change (a service allowed, a group expanded).
void TQtxTreeFrame::RefreshCell(Node& node, TIoColumn column) {
    if (!node.RowRecord()) return;
    const TIoRow row = *node.RowRecord();
    QTreeWidgetItem* item = node.Item();
    // A row under a parent asks with its object's own item's expanded state, so expanding the
    // object can change the editors of all its rows; e.g. a kind-2 row under a collapsed own item
    // passes false.
    QTreeWidgetItem* ownItem = row.kind == 0 || item->parent() == nullptr ? item : item->parent();
    const TIoEditor editor = row.owner->Editor(column, row.kind, ownItem->isExpanded());
    const int index = static_cast<int>(column);
    // operator[] makes an empty cell on first use, which the kind comparison below then sees.
    Cell& cell = cells_[{item, index}];
    // If the kind is the same, the widget is kept and only its state is shown below. Otherwise the
    // old widget is removed, the check box and typable mark are cleared, and then the new editor
    // is made and placed.
    if (cell.kind != editor.kind) {
        TShowing showing(showing_);
        if (cell.widget != nullptr) tree_->removeItemWidget(item, index);
        // Clearing the check state role removes the check box from the cell.
        if (cell.kind == TIoEditorKind::kCheckBox) item->setData(index, Qt::CheckStateRole, QVariant());
        item->setData(index, kTypableRole, QVariant());
        cell = {editor.kind, MakeEditor(node, column, editor)};
        if (cell.widget != nullptr) tree_->setItemWidget(item, index, cell.widget);
    }
    ShowEditorState(node, column, editor);
}

QWidget* TQtxTreeFrame::MakeEditor(Node& node, TIoColumn column, const TIoEditor& editor) {
    QTreeWidgetItem* item = node.Item();
    const int index = static_cast<int>(column);
    // Widgets are made without a parent; setItemWidget in RefreshCell puts them into the tree.
    switch (editor.kind) {
    case TIoEditorKind::kServiceButton:
    case TIoEditorKind::kCalibrationButton:
    case TIoEditorKind::kTerminalButton: {
        auto* button = new QPushButton(ToQString(editor.text));
        TQtxIo* owner = node.RowRecord()->owner;
        const TIoEditorKind kind = editor.kind;
        // Captures the owner rather than the node, so the click goes straight to the object with
        // the button's kind.
        connect(button, &QPushButton::clicked, this, [this, owner, kind] { OnButton(*owner, kind); });
        return button;
    }
    case TIoEditorKind::kCheckBox:
        // No widget: the cell's own check box, which the user can check only when the editor is
        // editable.
        item->setFlags(editor.editable ? item->flags() | Qt::ItemIsUserCheckable
                                       : item->flags() & ~Qt::ItemIsUserCheckable);
        return nullptr;
    case TIoEditorKind::kText:
        // No widget: the item's edit flag and the typable mark let the delegate open a line editor
        // for this cell alone.
        if (editor.editable) {
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            item->setData(index, kTypableRole, true);
        }
        return nullptr;
    case TIoEditorKind::kTrackBar1000:
    case TIoEditorKind::kTrackBar24000: {
        auto* bar = new QSlider(Qt::Horizontal);
        bar->setRange(0, editor.kind == TIoEditorKind::kTrackBar1000 ? 1000 : 24000);
        bar->setTickPosition(QSlider::NoTicks);
        // One packet when the bar is let go, not one per step of a drag.
        const auto send = [this, &node, column, bar] { Edit(node, column, {.position = bar->value(), .text = {}}); };
        connect(bar, &QSlider::sliderReleased, this, send);
        // A change while the slider is not held, such as a key or page step, sends at once; a
        // change made by SetLevel runs under the guard and sends nothing. node is captured by
        // reference to the Node that nodes_ owns.
        connect(bar, &QSlider::valueChanged, this, [this, bar, send] {
            if (showing_ == 0 && !bar->isSliderDown()) send();
        });
        return bar;
    }
    case TIoEditorKind::kComboBox: {
        auto* combo = new QComboBox;
        for (const std::u16string& entry : editor.items) combo->addItem(ToQString(entry));
        // activated fires only on a user choice, not on setCurrentText, so the edit carries the
        // chosen index and its text.
        connect(combo, &QComboBox::activated, this, [this, &node, column, combo](int chosen) {
            Edit(node, column, {.position = chosen, .text = ToU16(combo->itemText(chosen))});
        });
        return combo;
    }
    case TIoEditorKind::kProgressBar24000: {
        // Display only: no signal is connected, so this bar never sends an edit.
        auto* bar = new QProgressBar;
        bar->setRange(0, 24000);
        bar->setTextVisible(false);
        return bar;
    }
    case TIoEditorKind::kNone: break;
    }
    return nullptr;
}

void TQtxTreeFrame::ShowEditorState(Node& node, TIoColumn column, const TIoEditor& editor) {
    QTreeWidgetItem* item = node.Item();
    const int index = static_cast<int>(column);
    TShowing showing(showing_);
    switch (editor.kind) {
    case TIoEditorKind::kCheckBox: item->setCheckState(index, editor.checked ? Qt::Checked : Qt::Unchecked); break;
    case TIoEditorKind::kText:
        // A setting cell shows the editor's text; a value cell what Update wrote.
        if (column == TIoColumn::kSetting && item->text(index) != ToQString(editor.text))
            item->setText(index, ToQString(editor.text));
        break;
    case TIoEditorKind::kComboBox: {
        // RefreshCell has just made this cell's kind a combo box, so the cast matches the widget
        // it made.
        auto* combo = static_cast<QComboBox*>(cells_[{item, index}].widget);
        const QString current = ToQString(editor.text);
        // Skipped while the popup is open, so an update does not move the entry the user is
        // picking; the blocker keeps the change from emitting signals.
        if (combo->currentText() != current && !combo->view()->isVisible()) {
            const QSignalBlocker block(combo);
            combo->setCurrentText(current);
        }
        break;
    }
    default: break;
    }
}

void TQtxTreeFrame::SetLevel(QTreeWidgetItem* item, int32_t level) {
    const auto it = cells_.find({item, kSetting});
    // Only the setting cell takes a level, and only when it holds a widget.
    if (it == cells_.end() || it->second.widget == nullptr) return;
    if (auto* bar = qobject_cast<QSlider*>(it->second.widget)) {
        // Skipped while the user drags, so an update does not pull the handle away; also skipped
        // when the value is already equal.
        if (bar->isSliderDown() || bar->value() == level) return;
        TShowing showing(showing_);
        bar->setValue(level);
    } else if (auto* progress = qobject_cast<QProgressBar*>(it->second.widget)) {
        // Clamped to the bar's range, e.g. 25000 shows as 24000 and -5 as 0.
        progress->setValue(std::clamp(level, progress->minimum(), progress->maximum()));
    }
}

void TQtxTreeFrame::OnItemChanged(QTreeWidgetItem* item, int column) {
    // Changes made by the frame itself and changes in the name, alias or unit columns are ignored.
    if (showing_ != 0 || (column != kValue && column != kSetting)) return;
    Node* node = NodeOf(item);
    if (node == nullptr || !node->RowRecord()) return;
    const auto it = cells_.find({item, column});
    if (it == cells_.end()) return;
    const auto which = static_cast<TIoColumn>(column);
    // A check box sends its checked state and a text cell sends the typed text; cells of other
    // kinds send nothing.
    if (it->second.kind == TIoEditorKind::kCheckBox)
        Edit(*node, which, {.checked = item->checkState(column) == Qt::Checked, .text = {}});
    else if (it->second.kind == TIoEditorKind::kText)
        Edit(*node, which, {.text = ToU16(item->text(column))});
}

void TQtxTreeFrame::Edit(Node& node, TIoColumn column, const TIoEdit& edit) {
    // A second gate, for the slider and combo paths that do not pass through OnItemChanged.
    if (showing_ != 0 || !node.RowRecord()) return;
    node.RowRecord()->owner->Edit(column, node.RowRecord()->kind, edit);
}

// The windows a button opens are made on the first click and kept.
void TQtxTreeFrame::OnButton(TQtxIo& owner, TIoEditorKind kind) {
    if (kind == TIoEditorKind::kTerminalButton) {
        // Only a com channel has a terminal; the frame owns the terminal and destroys it in its
        // destructor.
        auto* channel = dynamic_cast<TQtxComChannel*>(&owner);
        if (channel == nullptr) return;
        std::unique_ptr<TTerminal>& terminal = terminals_[&owner];
        if (!terminal) terminal = std::make_unique<TTerminal>();
        terminal->Execute(*channel, ToQString(channel->TerminalCaption()));
    } else if (kind == TIoEditorKind::kServiceButton) {
        auto* status = dynamic_cast<TQtxStatus*>(&owner);
        // A driver is needed. The service window is made with the frame as its parent and is
        // looked up per object on later clicks.
        if (status == nullptr || status->Driver() == nullptr) return;
        TService*& service = services_[&owner];
        if (service == nullptr) service = new TService(this);
        service->Execute(*status->Driver(), ToQString(status->ServiceCaption()));
    } else if (kind == TIoEditorKind::kCalibrationButton) {
        auto* supply = dynamic_cast<TQtxPowerSupply*>(&owner);
        if (supply == nullptr || supply->Driver() == nullptr) return;
        TSupplyCalibration*& calibration = calibrations_[&owner];
        if (calibration == nullptr) calibration = new TSupplyCalibration(this);
        // The supply number becomes an index from its last two digits minus one, e.g. 102 gives 1
        // and 101 gives 0.
        calibration->Execute(*supply->Driver(), ToQString(supply->CalibrationCaption()), supply->Number() % 100 - 1);
    }
}

QTreeWidgetItem* TQtxTreeFrame::ItemOf(const TQtxIo& object, int row) const {
    const auto it = ownItems_.find(&object);
    // Row 0 gives the own item, and an unknown object gives null for any row; other rows are found
    // by kind among the own item's children.
    if (it == ownItems_.end() || row == 0) return it == ownItems_.end() ? nullptr : it->second;
    for (int i = 0; i < it->second->childCount(); ++i) {
        const Node* child = NodeOf(it->second->child(i));
        if (child != nullptr && child->RowRecord() && child->RowRecord()->kind == row) return child->Item();
    }
    return nullptr;
}

QWidget* TQtxTreeFrame::CellEditor(const TQtxIo& object, int row, TIoColumn column) const {
    QTreeWidgetItem* item = ItemOf(object, row);
    // Null when the row has no item or the cell has no widget, as for check box and text cells.
    const auto it = cells_.find({item, static_cast<int>(column)});
    return it == cells_.end() ? nullptr : it->second.widget;
}

TTerminal* TQtxTreeFrame::TerminalOf(const TQtxIo& channel) const {
    // Null until the first click on that channel's terminal button.
    const auto it = terminals_.find(&channel);
    return it == terminals_.end() ? nullptr : it->second.get();
}

TService* TQtxTreeFrame::ServiceOf(const TQtxIo& status) const {
    // Null until the first click on that object's service button.
    const auto it = services_.find(&status);
    return it == services_.end() ? nullptr : it->second;
}

TSupplyCalibration* TQtxTreeFrame::CalibrationOf(const TQtxIo& supply) const {
    // Null until the first click on that supply's calibration button.
    const auto it = calibrations_.find(&supply);
    return it == calibrations_.end() ? nullptr : it->second;
}

}  // namespace calvex
