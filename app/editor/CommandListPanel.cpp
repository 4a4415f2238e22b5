/*
 * Fills the command list from a category filter and hands the chosen word to an open handler. Each
 * filter box entry carries its category's feature mask as item data. Choosing an entry, or calling
 * SetCommandFilter directly, runs ListWords, which replaces words_ and rebuilds the list so that
 * list row n is words_[n]. OpenSelected relies on that match when a click or Enter opens the
 * selected word. Other typed characters are offered to the key handler before the list widget sees
 * them.
 */
#include "editor/CommandListPanel.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Rows the filter box's drop-down shows before it scrolls.
constexpr int kVisibleCategories = 12;

}  // namespace

TCommandListPanel::TCommandListPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("CommandListPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FilterBox = new QComboBox(this);
    FilterBox->setObjectName(QStringLiteral("FilterBox"));
    FilterBox->setEditable(false);
    FilterBox->setMaxVisibleItems(kVisibleCategories);
    // Each category's mask is stored as the item's data, so an index change recovers the mask
    // without a second table.
    for (const auto& category : editor::CommandCategories())
        FilterBox->addItem(QString::fromStdString(category.name), QVariant::fromValue(category.featureMask));
    CommandListBox = new QListWidget(this);
    CommandListBox->setObjectName(QStringLiteral("CommandListBox"));
    layout->addWidget(FilterBox);
    layout->addWidget(CommandListBox, 1);
    connect(FilterBox, &QComboBox::currentIndexChanged, this, &TCommandListPanel::FilterBoxPropertiesChange);
    connect(CommandListBox, &QListWidget::itemClicked, this, [this] { OpenSelected(); });
    CommandListBox->installEventFilter(this);
    // The first addItem already made index 0 current, before the connection existed, so setting it
    // again emits nothing; the direct call below fills the list.
    FilterBox->setCurrentIndex(0);
    FilterBoxPropertiesChange(0);
}

void TCommandListPanel::FilterBoxPropertiesChange(int category) {
    // -1 means no entry is chosen, and it has no mask to read.
    if (category < 0) return;
    ListWords(FilterBox->itemData(category).value<std::uint32_t>());
}

void TCommandListPanel::SetCommandFilter(std::uint32_t mask) {
    // With the box's signals blocked, the change to index -1 never reaches
    // FilterBoxPropertiesChange; the mask given here, not a category's, decides the list.
    const QSignalBlocker quiet(FilterBox);
    FilterBox->setCurrentIndex(-1);
    ListWords(mask);
}

void TCommandListPanel::ListWords(std::uint32_t mask) {
    // words_ is replaced first and the rows are built from it in the same order, which
    // OpenSelected relies on to map a row back to its word.
    words_ = editor::CommandWords(mask);
    CommandListBox->clear();
    for (const auto& word : words_) {
        auto* item = new QListWidgetItem(QString::fromStdString(word.word), CommandListBox);
        item->setData(Qt::UserRole, word.flag);
    }
}

bool TCommandListPanel::SelectCommandCategory(const QString& name) {
    const int category = FilterBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (category < 0) {
        // No category of that name: its mask is none, so nothing is listed.
        SetCommandFilter(0);
        return false;
    }
    // Choosing the index that is already current emits no change signal, so in that case the list
    // is rebuilt directly.
    if (category == FilterBox->currentIndex())
        FilterBoxPropertiesChange(category);
    else
        FilterBox->setCurrentIndex(category);
    return true;
}

void TCommandListPanel::SelectWord(const QString& word) {
    // MatchFixedString compares without case, so a line's word matches whatever its case; the
    // first match is taken.
    const auto items = CommandListBox->findItems(word, Qt::MatchFixedString);
    if (items.isEmpty()) {
        ClearSelection();
        return;
    }
    CommandListBox->setCurrentItem(items.front());
}

void TCommandListPanel::ClearSelection() {
    // Both the current row and the selection are cleared, so OpenSelected finds no row to act on.
    CommandListBox->setCurrentRow(-1);
    CommandListBox->clearSelection();
}

void TCommandListPanel::OpenSelected() {
    const int row = CommandListBox->currentRow();
    // No current row, a row outside words_, or no handler opens nothing.
    if (row < 0 || row >= static_cast<int>(words_.size()) || !open_) return;
    open_(words_[static_cast<std::size_t>(row)]);
}

bool TCommandListPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CommandListBox && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OpenSelected();
            // Enter is consumed here, so the list widget does not act on it as well.
            return true;
        }
        // Typed characters (Ctrl+Z among them); moving through the list stays with it.
        if (!key->text().isEmpty() && otherKey_ && otherKey_(key)) return true;
    }
    return QFrame::eventFilter(watched, event);
}
