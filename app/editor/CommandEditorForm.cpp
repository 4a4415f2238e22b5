/*
 * Shows a non-modal, frameless tool window for editing one script command; model_ holds the
 * command, its forms, parameter rows, assignment and comment, and the widgets mirror it.
 * OpenForNew and OpenOnLine load the model and then call ShowForms, which fills the form combo and
 * goes on to ShowAssignment and ShowRows; user edits go back to the model through signal handlers.
 * Finish checks the rows, builds the line and hands it to lineHandler_. With no title bar,
 * eventFilter moves the window when its caption is dragged and turns Enter on the grid into focus
 * on the default button.
 */
#include "editor/CommandEditorForm.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/Utilities.h"
#include "editor/CommandDescriptionSelectionForm.h"
#include "editor/HelpProvider.h"
#include "widgets/ClickLabel.h"

namespace {

constexpr int kNameColumn = 0;
constexpr int kValueColumn = 1;

QString ToQ(const std::string& text) { return QString::fromStdString(text); }

// The value cell offers the enum values of its parameter as a pick list
// and still takes any typed text.
class PickListDelegate : public QStyledItemDelegate {
public:
    using PickList = std::function<std::vector<std::string>(int row)>;
    PickListDelegate(PickList pickList, QObject* parent)
        : QStyledItemDelegate(parent), pickList_(std::move(pickList)) {}

    // An empty pick list keeps the default text editor; otherwise an editable combo lets the user
    // pick a value or type one not in the list.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const auto values = pickList_(index.row());
        if (values.empty()) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        for (const auto& value : values) combo->addItem(ToQ(value));
        return combo;
    }
    // On an editable combo setCurrentText also sets the edit text, so a value not in the list
    // still shows.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentText(index.data().toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    // currentText is the typed text too, so a free value reaches the model as it stands.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    PickList pickList_;
};

}  // namespace

TCommandEditor::TCommandEditor(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("CommandEditor"));
    // Non-modal: the script editor stays usable while this window is open, and Cancel only hides
    // it.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    BuildCaption();
    BuildMain();
    layout->addWidget(CaptionPanel);
    layout->addWidget(MainPanel);
    // The frameless window is dragged by these handles; the grid's filter serves Enter, handled
    // separately in eventFilter.
    for (QWidget* handle : {static_cast<QWidget*>(this), static_cast<QWidget*>(CaptionPanel),
                            static_cast<QWidget*>(FormCaption), static_cast<QWidget*>(StaticText1)})
        handle->installEventFilter(this);
    ParameterNameGrid->installEventFilter(this);
    resize(620, 420);
}

void TCommandEditor::BuildCaption() {
    CaptionPanel = new QFrame(this);
    CaptionPanel->setStyleSheet(QStringLiteral("background: #2b5797; color: white;"));
    auto* caption = new QHBoxLayout(CaptionPanel);
    FormCaption = new QLabel(CaptionPanel);
    FormCaption->setStyleSheet(QStringLiteral("font-weight: bold;"));
    StaticText1 = new QLabel(QStringLiteral("Command Editor"), CaptionPanel);
    caption->addWidget(FormCaption);
    caption->addStretch();
    caption->addWidget(StaticText1);
}

void TCommandEditor::BuildMain() {
    MainPanel = new QFrame(this);
    auto* main = new QVBoxLayout(MainPanel);

    AssignPanel = new QFrame(MainPanel);
    auto* assign = new QHBoxLayout(AssignPanel);
    assign->setContentsMargins(0, 0, 0, 0);
    AssignLabel = new QLabel(QStringLiteral("Assign to variable"), AssignPanel);
    AssignTo = new QLineEdit(AssignPanel);
    AssignTo->setToolTip(QStringLiteral("You can leave out the '#'"));
    AssignLabel->setBuddy(AssignTo);
    AddButton = new QPushButton(QStringLiteral("Insert"), AssignPanel);
    ReplaceButton = new QPushButton(QStringLiteral("Replace"), AssignPanel);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), AssignPanel);
    Help = new TClickLabel(QStringLiteral("?"), QStringLiteral("Help"), AssignPanel);
    assign->addWidget(AssignLabel);
    assign->addWidget(AssignTo, 1);
    assign->addWidget(AddButton);
    assign->addWidget(ReplaceButton);
    assign->addWidget(CancelButton);
    assign->addWidget(Help);
    main->addWidget(AssignPanel);

    CommandPanel = new QFrame(MainPanel);
    auto* command = new QVBoxLayout(CommandPanel);
    command->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel(QStringLiteral("Command Description"), CommandPanel);
    CommandDescriptionCombo = new QComboBox(CommandPanel);
    command->addWidget(Label1);
    command->addWidget(CommandDescriptionCombo);
    main->addWidget(CommandPanel);

    ParameterPanel = new QFrame(MainPanel);
    auto* parameters = new QVBoxLayout(ParameterPanel);
    parameters->setContentsMargins(0, 0, 0, 0);
    ParameterNameGrid = new QTableWidget(0, 2, ParameterPanel);
    ParameterNameGrid->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});
    ParameterNameGrid->horizontalHeader()->setStretchLastSection(true);
    ParameterNameGrid->verticalHeader()->hide();
    ParameterNameGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The delegate asks model_ for the row's pick list each time an editor opens, so it reflects
    // the model as it is at that moment.
    ParameterNameGrid->setItemDelegateForColumn(
        kValueColumn, new PickListDelegate([this](int row) { return model_.PickList(row); }, ParameterNameGrid));
    parameters->addWidget(ParameterNameGrid);
    main->addWidget(ParameterPanel, 1);

    CommentPanel = new QFrame(MainPanel);
    auto* comment = new QHBoxLayout(CommentPanel);
    comment->setContentsMargins(0, 0, 0, 0);
    auto* commentLabel = new QLabel(QStringLiteral("Comment"), CommentPanel);
    CommentEdit = new QLineEdit(CommentPanel);
    commentLabel->setBuddy(CommentEdit);
    comment->addWidget(commentLabel);
    comment->addWidget(CommentEdit, 1);
    main->addWidget(CommentPanel);

    connect(AddButton, &QPushButton::clicked, this, &TCommandEditor::AddButtonClick);
    connect(ReplaceButton, &QPushButton::clicked, this, &TCommandEditor::ReplaceButtonClick);
    // Cancel hides rather than closes, so the dialog and its model are kept for the next opening.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::hide);
    connect(Help, &TClickLabel::clicked, this, &TCommandEditor::HelpClick);
    // activated fires only on a user's choice, so the setCurrentIndex in ShowForms does not reach
    // SelectForm.
    connect(CommandDescriptionCombo, &QComboBox::activated, this, &TCommandEditor::CommandDescriptionComboChange);
    connect(ParameterNameGrid, &QTableWidget::currentCellChanged, this,
            [this](int row) { ParameterNameGridSelectCell(row); });
    connect(ParameterNameGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // itemChanged also fires when ShowRows puts items in; showing_ keeps that fill from being
        // validated, and name cells are never checked.
        if (!showing_ && item->column() == kValueColumn) ParameterNameGridValidate(item->row());
    });
    // textEdited, unlike textChanged, comes only from typing, so the setText calls in
    // ShowAssignment and ShowForms do not write back to the model.
    connect(AssignTo, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.SetAssignTo(text.toStdString()); });
    connect(CommentEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.SetComment(text.toStdString()); });
}

void TCommandEditor::SetLineAvailable(bool available) {
    // Finish also tests lineAvailable_, so no line is built while there is none to put it in.
    lineAvailable_ = available;
    AddButton->setEnabled(available);
    ReplaceButton->setEnabled(available);
}

void TCommandEditor::OpenForNew(const editor::CommandWord& word) {
    model_.OpenForNew(word);
    ShowForms();
    Show();
}

bool TCommandEditor::OpenOnLine(const QString& line, const std::vector<editor::CommandWord>& commandList) {
    const auto opening = model_.OpenOnLine(line.toStdString(), commandList);
    // Nothing returns false without showing the editor; the grid is refreshed only when the model
    // has no word.
    if (opening == editor::LineOpening::Nothing) {
        if (model_.Word().empty()) ShowRows();
        AssignTo->setEnabled(false);
        return false;
    }
    ShowForms();
    if (opening == editor::LineOpening::ChooseForm) {
        // Created once, parented to the editor so Qt deletes it with it, and reused.
        if (selection_ == nullptr) selection_ = new TCommandDescriptionSelection(this);
        // The descriptions come from the property ShowForms has just stored.
        const QStringList descriptions = CommandDescriptionCombo->property("descriptions").toStringList();
        const auto form = selection_->ChooseForm(descriptions);
        // Cancelling the choice returns false without showing the editor, though ShowForms has
        // already filled its widgets.
        if (!form) return false;
        model_.MatchChosenForm(*form);
        // Filled again so the values taken from the line under the chosen form appear.
        ShowForms();
    }
    Show();
    return true;
}

void TCommandEditor::ShowForms() {
    showing_ = true;
    FormCaption->setText(Word());
    CommandDescriptionCombo->clear();
    QStringList descriptions;
    for (const auto& description : model_.FormDescriptions()) descriptions << ToQ(description);
    CommandDescriptionCombo->addItems(descriptions);
    // Each item carries its model form as data, index for index with the descriptions.
    for (int form = 0; form < static_cast<int>(model_.Forms().size()); ++form)
        CommandDescriptionCombo->setItemData(form, model_.Forms()[static_cast<std::size_t>(form)]);
    CommandDescriptionCombo->setProperty("descriptions", descriptions);
    CommandDescriptionCombo->setCurrentIndex(model_.SelectedForm());
    CommentEdit->setText(ToQ(model_.Comment()));
    showing_ = false;
    // ShowRows sets and clears showing_ itself, so it runs after the guard above is cleared.
    ShowAssignment();
    ShowRows();
}

void TCommandEditor::ShowAssignment() {
    AssignTo->setText(ToQ(model_.AssignTo()));
    AssignTo->setEnabled(model_.AssignEnabled());
    // Only a statement that yields a value can be assigned.
    AssignTo->setVisible(model_.Flag() != 0);
    AssignLabel->setVisible(model_.Flag() != 0);
}

void TCommandEditor::ShowRows() {
    showing_ = true;
    const auto& rows = model_.Rows();
    // setItem below replaces each cell's item, which the table owns and deletes.
    ParameterNameGrid->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        auto* name = new QTableWidgetItem(ToQ(rows[static_cast<std::size_t>(row)].name));
        // With only ItemIsEnabled, the name cell can be neither edited nor selected.
        name->setFlags(Qt::ItemIsEnabled);
        ParameterNameGrid->setItem(row, kNameColumn, name);
        ParameterNameGrid->setItem(row, kValueColumn,
                                   new QTableWidgetItem(ToQ(rows[static_cast<std::size_t>(row)].value)));
    }
    const bool hasRows = !rows.empty();
    ParameterNameGrid->setEnabled(hasRows);
    // A command without parameters hides the grid entirely.
    ParameterNameGrid->setVisible(hasRows);
    showing_ = false;
    // Starting on the value column lets typing go straight to row 0's value, and
    // currentCellChanged updates the tooltip for it.
    if (hasRows) ParameterNameGrid->setCurrentCell(0, kValueColumn);
}

void TCommandEditor::Show() {
    // raise and activateWindow bring the tool window forward when it is already open behind
    // others.
    show();
    raise();
    activateWindow();
}

void TCommandEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QPushButton* button = DefaultButton();
    // The default button is chosen again each time the window appears, from the model's replace
    // mode at that moment.
    AddButton->setDefault(button == AddButton);
    ReplaceButton->setDefault(button == ReplaceButton);
    button->setFocus();
}

QPushButton* TCommandEditor::DefaultButton() const { return model_.ReplaceMode() ? ReplaceButton : AddButton; }

void TCommandEditor::CommandDescriptionComboChange(int form) {
    model_.SelectForm(form);
    ShowRows();
}

void TCommandEditor::ParameterNameGridSelectCell(int row) { ParameterNameGrid->setToolTip(ToQ(model_.RowHint(row))); }

void TCommandEditor::ParameterNameGridValidate(int row) {
    // The typed value is stored even when refused; the error only informs, and Finish refuses the
    // row again through FirstRefusedRow.
    model_.SetValue(row, ParameterNameGrid->item(row, kValueColumn)->text().toStdString());
    if (!model_.RowAccepts(row)) ShowErrorMessage(AppText::kValueError, ToQ(model_.RowError(row)));
}

void TCommandEditor::Finish(bool insert) {
    // Without a line or a chosen form the click does nothing and the window stays.
    if (!lineAvailable_ || model_.SelectedForm() == editor::CommandEditorModel::kNoForm) return;
    if (const auto refused = model_.FirstRefusedRow()) {
        // The first refused row gets the cursor and its error, and the window stays open for
        // correction.
        ParameterNameGrid->setCurrentCell(*refused, kValueColumn);
        ShowErrorMessage(AppText::kValueError, ToQ(model_.RowError(*refused)));
        return;
    }
    const auto line = model_.BuildLine();
    // The window hides before the handler runs; a BuildLine that yields nothing still closes it
    // without a line.
    hide();
    // insert is passed through unchanged to lineHandler_, which may be unset.
    if (line && lineHandler_) lineHandler_(insert, ToQ(*line));
}

void TCommandEditor::HelpClick() {
    // help_ may be null, and then the click is ignored.
    if (help_ != nullptr) help_->ShowTopic(model_.HelpContext());
}

bool TCommandEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ParameterNameGrid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // While a cell is edited its editor has the keys, so this is Enter on the grid.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            QPushButton* button = DefaultButton();
            // Returning true keeps the grid from acting on Enter itself; the default button is
            // made default and focused, not pressed.
            button->setDefault(true);
            button->setFocus();
            return true;
        }
        return false;
    }
    // Other grid events pass on untouched; what follows serves only the drag handles.
    if (watched == ParameterNameGrid) return false;
    switch (event->type()) {
    // Returning false in each case below lets the handles still get their own mouse events.
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        dragging_ = true;
        dragStart_ = mouse->globalPosition().toPoint();
        return false;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            const QPoint now = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            // Moves by the delta since the last event and restarts from here, so a mouse at x 100
            // and then 110 moves the window 10 pixels.
            move(pos() + (now - dragStart_));
            dragStart_ = now;
        }
        return false;
    // Releasing any button ends the drag.
    case QEvent::MouseButtonRelease: dragging_ = false; return false;
    default: return false;
    }
}
